#pragma once
// Conversions of real and wide values to 32-bit counts. Values beyond the
// 32-bit range saturate at its limits; a value that is not a number gives 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace spectrel {

inline std::int32_t SaturateToCount(std::int64_t value) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

// Truncation toward zero.
// Written as selects, so that loops of it vectorise.
inline std::int32_t TruncateToCount(double value) {
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  const double clamped = value <= lowest ? lowest : value >= highest ? highest : value;
  return std::isnan(value) ? 0 : static_cast<std::int32_t>(clamped);
}

// The library's rounding: one half added, then truncated toward zero.
inline std::int32_t RoundToCount(double value) { return TruncateToCount(value + 0.5); }

// Truncation toward zero into 64 bits, for point indices that may lie far outside a grid.
inline std::int64_t TruncateToIndex(double value) {
  constexpr double limit = 4.0e18;
  if (std::isnan(value)) return 0;
  if (value <= -limit) return static_cast<std::int64_t>(-limit);
  if (value >= limit) return static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(value);
}

}  // namespace spectrel

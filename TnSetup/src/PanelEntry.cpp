/*
 * Reads the number at the start of a cell's text and writes numbers back as text. The integer
 * reader first puts the text through the real reader, so both share one test of the first
 * character and one upper limit. Characters after the number are ignored.
 */
#include "PanelEntry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace setup {
namespace {

constexpr double kLimit = std::numeric_limits<std::int32_t>::max();

bool startsUnsigned(const std::string& text) {
  return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.');
}

}  // namespace

std::optional<double> leadingReal(const std::string& text) {
  if (!startsUnsigned(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value) || value > kLimit) return std::nullopt;
  return value;
}

std::optional<int> leadingInteger(const std::string& text) {
  // The real check sees the exponent too: "3e10" is refused although its leading integer is 3,
  // while "2.7" gives 2.
  if (!leadingReal(text) || text[0] == '.') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Still needed after the real check: "9999999999e-5" passes there as about 100000, but its
  // digits alone exceed 32 bits.
  if (error != std::errc() || value > kLimit) return std::nullopt;
  return static_cast<int>(value);
}

std::string numberText(double value) {
  // Fixed notation: an integer reads back as one. The smallest double needs 1075 places.
  char text[1200];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars writes no terminating zero, so the length comes from `end`.
  return std::string(text, end);
}

}  // namespace setup

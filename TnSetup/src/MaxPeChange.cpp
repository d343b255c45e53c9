/*
 * Converts five correction limits between one comma-separated text and an array, in the same order
 * and format both ways.
 */
#include "MaxPeChange.h"

#include <algorithm>
#include <cstdio>

#include "SetupMessages.h"

namespace setup {

std::optional<PassEnergyLimits> parseMaxPeChange(const std::string& text) {
  constexpr std::size_t kBuffer = 512;  // with its terminating zero
  // The longest accepted text has 511 characters. An embedded zero would end the scan early and
  // hide what follows it.
  if (text.size() >= kBuffer || text.find('\0') != std::string::npos) return std::nullopt;
  PassEnergyLimits limits{};
  if (cScanned(text.c_str(), "%lg,%lg,%lg,%lg,%lg", &limits[0], &limits[1], &limits[2], &limits[3], &limits[4]) != 5)
    return std::nullopt;
  // Written as v >= 0 so that a NaN, which %lg can read, fails as well.
  if (!std::ranges::all_of(limits, [](double v) { return v >= 0; })) return std::nullopt;
  return limits;
}

std::string maxPeChangeText(const PassEnergyLimits& limits) {
  return cFormatted("%lg,%lg,%lg,%lg,%lg", limits[0], limits[1], limits[2], limits[3], limits[4]);
}

}  // namespace setup

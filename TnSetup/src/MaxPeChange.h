#pragma once
// The registry text of the largest pass-energy corrections per resolution, "%lg,%lg,%lg,%lg,%lg".
#include <array>
#include <optional>
#include <string>

namespace setup {

using PassEnergyLimits = std::array<double, 5>;

// Five numbers of at least 0 that fit the registry read's 512-byte buffer; none otherwise.
std::optional<PassEnergyLimits> parseMaxPeChange(const std::string& text);
std::string maxPeChangeText(const PassEnergyLimits& limits);

}  // namespace setup

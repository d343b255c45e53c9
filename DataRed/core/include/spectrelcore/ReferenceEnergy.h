#pragma once
// The photon energy, in eV, from which kinetic energies are counted. The
// configuration holds it as text; missing or unreadable text gives the default.
#include <optional>
#include <string_view>

namespace spectrel {

constexpr double DefaultReferenceEnergy = 1486.6;

// Reads a decimal number with "." as its decimal point, whatever the locale.
double ReferenceEnergyFromText(std::optional<std::string_view> text);

}  // namespace spectrel

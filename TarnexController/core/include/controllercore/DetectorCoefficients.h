#pragma once
// The detector coefficient table: per resolution the channel-energy polynomial
// k3*c^3 + k2*c^2 + k1*c of the channel offset c from the detector centre.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "controllercore/SpectrometerConfig.h"

namespace controller {

struct CoefficientSet {
  double k3 = 0.0;
  double k2 = 0.0;
  double k1 = 0.0;
  bool operator==(const CoefficientSet&) const = default;
};

using CoefficientTable = std::array<CoefficientSet, kResolutions>;

// The process's table, which every ordinary detector refers to.
CoefficientTable& detectorCoefficients();

// The widest detector the instrument can have, in eV: no analyzer supply reaches beyond 3000 V.
constexpr double MostDetectorWidth = 3000.0;
// Whether the instrument can have a detector this wide: above zero and at most MostDetectorWidth.
bool PossibleDetectorWidth(double width);
// Whether the instrument can have this set: finite, its linear form of positive channel widths,
// and the detector at most MostDetectorWidth wide in either form.
bool PossibleCoefficients(const CoefficientSet& set);

// The set used when a resolution has none: linear over the detector width.
CoefficientSet linearCoefficients(double detectorWidth);
// "k3,k2,k1", each the shortest text of up to 15 significant digits.
std::string coefficientText(const CoefficientSet& set);
// Three numbers split at commas, empty fields skipped, further fields ignored; nothing when
// fewer than three numbers are given or one of them is no number.
std::optional<CoefficientSet> readCoefficientText(std::string_view text);

// The energy of the boundary at channel offset `offset`: cubic with hlin, else linear.
// The resolution is taken modulo 5.
double ChannelEnergy(const CoefficientTable& table, int offset, double centre, unsigned res, bool hlin);
// The width of the channel at `offset`, the offset clamped to the detector's -64 to 63.
double ChannelWidth(const CoefficientTable& table, int offset, unsigned res, bool hlin);

}  // namespace controller

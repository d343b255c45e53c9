/*
 * Maps a channel's offset from the detector centre to an energy, using one cubic polynomial per
 * resolution. A single shared table holds the polynomials and starts out linear, from the built-in
 * detector widths. Sets are tested by running that same mapping over the whole detector, and they
 * travel as comma-separated text with the cubic term first.
 */
#include "controllercore/DetectorCoefficients.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controllercore/NumberText.h"

namespace controller {

namespace {

CoefficientTable builtInTable() {
  const SpectrometerConfig builtIn;
  CoefficientTable table;
  std::ranges::transform(builtIn.DetWidthRes, table.begin(), linearCoefficients);
  return table;
}

}  // namespace

CoefficientTable& detectorCoefficients() {
  // Built on the first call. Callers get a reference to this one object, so a write through it is
  // seen by later readers.
  static CoefficientTable table = builtInTable();
  return table;
}

bool PossibleDetectorWidth(double width) { return width > 0 && width <= MostDetectorWidth; }

bool PossibleCoefficients(const CoefficientSet& set) {
  // A NaN k1 is refused too, since both comparisons in PossibleDetectorWidth are then false.
  if (!std::isfinite(set.k3) || !std::isfinite(set.k2) || !PossibleDetectorWidth(set.k1 * kDetectorChannels))
    return false;
  // Only element 0 is filled, which is why the loop asks for resolution 0.
  const CoefficientTable table{set};
  double lowest = 0, highest = 0;
  // A cubic can turn back between the edges, so each channel is tried. With 128 channels, k1 0.1
  // and k3 0.0055 reach 6.4 + 1441.8 at offset 64, a span of about 2896.
  for (int offset = -kDetectorChannels / 2; offset <= kDetectorChannels / 2; ++offset) {
    const double energy = ChannelEnergy(table, offset, 0.0, 0, true);
    lowest = std::min(lowest, energy);
    highest = std::max(highest, energy);
  }
  return highest - lowest <= MostDetectorWidth;
}

CoefficientSet linearCoefficients(double detectorWidth) { return {0.0, 0.0, detectorWidth / kDetectorChannels}; }

std::string coefficientText(const CoefficientSet& set) {
  return shortestText(set.k3) + "," + shortestText(set.k2) + "," + shortestText(set.k1);
}

std::optional<CoefficientSet> readCoefficientText(std::string_view text) {
  std::vector<double> numbers;
  while (numbers.size() < 3 && !text.empty()) {
    const auto comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Empty pieces are skipped, so "0,,0,0.1" still gives three numbers. Text after the third
    // number is not looked at.
    if (piece.empty()) continue;
    const auto number = readDouble(piece);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  if (numbers.size() < 3) return std::nullopt;
  return CoefficientSet{numbers[0], numbers[1], numbers[2]};
}

double ChannelEnergy(const CoefficientTable& table, int offset, double centre, unsigned res, bool hlin) {
  // The index wraps, so an outsized res still lands inside the table.
  const CoefficientSet& set = table[res % kResolutions];
  const double c = offset;
  if (!hlin) return centre + c * set.k1;
  return centre + c * (set.k1 + c * (c * set.k3 + set.k2));
}

double ChannelWidth(const CoefficientTable& table, int offset, unsigned res, bool hlin) {
  // The width is the step to the next channel, so the last usable start is one below the upper
  // edge.
  offset = std::clamp(offset, -kDetectorChannels / 2, kDetectorChannels / 2 - 1);
  return ChannelEnergy(table, offset + 1, 0.0, res, hlin) - ChannelEnergy(table, offset, 0.0, res, hlin);
}

}  // namespace controller

/*
 * Merges single detector reads into one spectrum held in memory. The constructor fixes the merge
 * table, step range and buffer; each MergeDataIn call then turns a centre energy into a step and
 * adds its counts there, and Spectrum copies the sum out.
 */
#include "MergeCalculator.h"

#include <algorithm>
#include <stdexcept>

#include "Assertion.h"

namespace controller {

MergeCalculator::MergeCalculator(const CoefficientSet& coefficients, int resolution, double lowbe, double ww)
    : resolution_(resolution), lowbe_(lowbe), ww_(ww), stepsize_(ww / Points) {
  const ChannelPositions positions(coefficients, true);
  table_ = ComputeMergeC(positions, stepsize_);
  DumpMergeTable(positions, table_, stepsize_, resolution_);
  steps_ = ScannedSteps(positions, ww_, stepsize_);
  // Half a step low, so that the truncation in MergeDataIn rounds to the nearest step: an energy
  // 0.4 steps past the first centre gives 0.9, hence step 0.
  firstCentre_ = lowbe_ + steps_.first * stepsize_ - 0.5 * stepsize_;
  spectrum_ = SpectrumBuffer(SpectrumSizeFor(table_, steps_), SpectrumBaseFor(table_, steps_));
}

void MergeCalculator::MergeDataIn(double cbe, std::int32_t count, const std::int32_t* data) {
  // Written as a negated range test so that a NaN energy is refused too.
  if (!(cbe >= lowbe_ && cbe <= lowbe_ + ww_))
    throw std::out_of_range("TMergeCalculator::MergeDataIn: be out of range");
  const auto step = steps_.first + static_cast<std::int32_t>((cbe - firstCentre_) / stepsize_);
  CONTROLLER_ASSERTE(count > 0, "cElems>0");
  if (count <= 0) return;
  // More values than channels keep the middle ones.
  const std::int32_t pad = (kDetectorChannels - count) / 2;
  std::uint16_t counts[kDetectorChannels];
  // Reverses the data and repeats its end values: with 100 values pad is 14, so channels 0 to 14
  // take element 99 and channels 113 to 127 take element 0.
  for (std::int32_t i = 0; i < kDetectorChannels; ++i) {
    const std::int32_t element = std::clamp(count - 1 - (i - pad), 0, count - 1);
    counts[i] = static_cast<std::uint16_t>(data[element]);
  }
  MergeRead(table_, counts, ConfiguredMergeOptions(true, false), spectrum_, step);
  touched_ = {std::min(touched_.low, step + table_.cells.front().offset),
              std::max(touched_.high, step + table_.cells.back().offset)};
}

std::vector<std::int32_t> MergeCalculator::Spectrum() const {
  std::vector<std::int32_t> points(Points);
  spectrum_.copyDescending(points.data(), 0, Points);
  return points;
}

}  // namespace controller

/*
 * Merges detector reads, each taken at a given energy, into one spectrum of Points points. The
 * constructor derives the step size, merge table, scanned steps and buffer from the coefficients;
 * MergeDataIn then adds a read at the step its energy falls in, and Spectrum copies the result
 * out. Refusal tests the same inputs beforehand, since the constructor does not call it.
 */
#include "engine/MergeCalculator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "engine/Assertion.h"

namespace controller {

const char* MergeCalculator::Refusal(const CoefficientSet& coefficients, double lowbe, double ww) {
  const double values[] = {coefficients.k3, coefficients.k2, coefficients.k1, lowbe, ww};
  if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
    return "TMergeCalculatorImpl::Initialize -- Lowbe, WindowWidth and the coefficients must be finite";
  // The negated comparison also refuses a span that comes out as NaN, which a plain > would let
  // through.
  if (!(DetectorSpanInSteps(ChannelPositions(coefficients, true), ww / Points) <= MostSpectrumPoints))
    return "TMergeCalculatorImpl::Initialize -- WindowWidth too small: the detector would span over 65535 points";
  return nullptr;
}

MergeCalculator::MergeCalculator(const CoefficientSet& coefficients, int resolution, double lowbe, double ww)
    : resolution_(resolution), lowbe_(lowbe), ww_(ww), stepsize_(ww / Points) {
  const ChannelPositions positions(coefficients, true);
  table_ = ComputeMergeC(positions, stepsize_);
  DumpMergeTable(positions, table_, stepsize_, resolution_);
  steps_ = ScannedSteps(positions, ww_, stepsize_);
  firstCentre_ = lowbe_ + steps_.first * stepsize_ - 0.5 * stepsize_;
  spectrum_ = SpectrumBuffer(SpectrumSizeFor(table_, steps_), SpectrumBaseFor(table_, steps_));
}

void MergeCalculator::MergeDataIn(double cbe, std::int32_t count, const std::int32_t* data) {
  // Far from zero an energy may not resolve the steps: the step must be a scanned one too.
  const double fromFirst = (cbe - firstCentre_) / stepsize_;
  if (!(cbe >= lowbe_ && cbe <= lowbe_ + ww_) || !(fromFirst >= 0 && fromFirst < steps_.last - steps_.first + 1))
    throw std::out_of_range("TMergeCalculator::MergeDataIn: be out of range");
  // Truncation picks the step: 2.7 steps above firstCentre_ with steps_.first at 10 gives step 12.
  const auto step = steps_.first + static_cast<std::int32_t>(fromFirst);
  CONTROLLER_ASSERTE(count > 0, "cElems>0");
  // The clamp below needs count - 1 to be at least 0.
  if (count <= 0) return;
  // More values than channels keep the middle ones.
  const std::int32_t pad = (kDetectorChannels - count) / 2;
  std::uint16_t counts[kDetectorChannels];
  for (std::int32_t i = 0; i < kDetectorChannels; ++i) {
    // Values go in reversed and the end ones fill the margin: with four more channels than values
    // pad is 2, channels 0 to 2 get the last value and the last three channels get data[0].
    const std::int32_t element = std::clamp(count - 1 - (i - pad), 0, count - 1);
    counts[i] = static_cast<std::uint16_t>(data[element]);
  }
  MergeRead(table_, counts, ConfiguredMergeOptions(true, false), spectrum_, step);
  // Taking front and back relies on the cells being ordered by offset.
  touched_ = {std::min(touched_.low, step + table_.cells.front().offset),
              std::max(touched_.high, step + table_.cells.back().offset)};
}

std::vector<std::int32_t> MergeCalculator::Spectrum() const {
  std::vector<std::int32_t> points(Points);
  spectrum_.copyDescending(points.data(), 0, Points);
  return points;
}

}  // namespace controller

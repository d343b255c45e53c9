/*
 * Measures the area, position, width and height of one interval of a spectrum. MeasureArea
 * averages the counts around the interval's two ends and its middle index, runs a linear or
 * Shirley background between those levels in up to two segments, and adds up the net areas.
 * Position and width then come from the tallest peak the search finds inside the interval, or from
 * the centroid of the net counts when there is none. Indexes run from the highest binding energy
 * down, so high <= mid <= low must hold.
 */
#include "spectrelcore/AreaGroup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "spectrelcore/Background.h"
#include "spectrelcore/CountConversion.h"
#include "spectrelcore/PeakSearch.h"
#include "spectrelcore/SpectrelError.h"
#include "trace/Trace.h"

namespace spectrel {
namespace {

constexpr int shirleyIterationLimit = 25;
constexpr double shirleyTolerance = 0.01;
constexpr double fwhmPerStandardDeviation = 2.354820045;
constexpr double noSpread = 9999.0;

// Does no range check, so CheckSegment or the test in MeasureArea must come first. Returning
// double keeps sums of counts from overflowing 32 bits.
double CountAt(std::span<const std::int32_t> counts, std::int32_t index) {
  return counts[static_cast<std::size_t>(index)];
}

std::vector<double> StraightLine(double levelAtStart, double levelAtEnd, std::int32_t start, std::int32_t end) {
  const double step = (levelAtEnd - levelAtStart) / std::max(end - start, 1);
  std::vector<double> line(static_cast<std::size_t>(end - start) + 1);
  for (std::size_t j = 0; j < line.size(); ++j) line[j] = levelAtStart + step * static_cast<double>(j);
  return line;
}

void CheckSegment(std::span<const std::int32_t> counts, std::int32_t start, std::int32_t end) {
  if (start < 0 || start > end || static_cast<std::size_t>(end) >= counts.size())
    throw SpectrelArgumentError("Area segment outside the counts");
}

// The searched peaks of the interval's neighbourhood; none when the range leaves the filter no room.
std::vector<TPeakSearch::PeakDescriptor> SearchPeaks(const SpectrumData& spectrum, std::int32_t resolution,
                                                     const AreaInterval& interval) {
  // Keeps the search clear of both ends of the spectrum. With 200 points, high 3 and low 195,
  // start becomes 7 and count is min(185, 188) = 185.
  const std::int32_t start = std::max(interval.highBEIndex, 7);
  const std::int32_t count = std::min(spectrum.Npts() - 8 - start, interval.lowBEIndex - start);
  TPeakSearch search(spectrum.Counts, spectrum.LowBe, spectrum.DBe, resolution);
  if (search.Search(start, count, true) < 0) return {};
  return search.Results();
}

// The tallest searched peak whose position lies in [highBEIndex, lowBEIndex); the earlier one wins ties.
std::optional<TPeakSearch::PeakDescriptor> DominantPeak(const SpectrumData& spectrum, std::int32_t resolution,
                                                        const AreaInterval& interval) {
  std::optional<TPeakSearch::PeakDescriptor> dominant;
  for (const auto& record : SearchPeaks(spectrum, resolution, interval)) {
    const std::int64_t index = spectrum.IndexOfBe(record.Mean);
    if (index < interval.highBEIndex || index >= interval.lowBEIndex) continue;
    if (!dominant || record.Height > dominant->Height) dominant = record;
  }
  return dominant;
}

void WriteSegment(std::vector<std::int32_t>& background, std::size_t position, const AreaSegment& segment) {
  std::copy(segment.background.begin(), segment.background.end(), background.begin() + static_cast<long>(position));
}

}  // namespace

AreaSegment LinearAreaSegment(std::span<const std::int32_t> counts, double levelAtStart, double levelAtEnd,
                              std::int32_t start, std::int32_t end) {
  CheckSegment(counts, start, end);
  AreaSegment segment;
  for (double value : StraightLine(levelAtStart, levelAtEnd, start, end))
    segment.background.push_back(TruncateToCount(value));
  // Leaving out the start point lets two linear segments that meet at mid count that point once.
  // The area is taken against the background already converted to counts, so it agrees with the
  // stored values.
  for (std::int32_t i = start + 1; i <= end; ++i)
    segment.area += CountAt(counts, i) - segment.background[static_cast<std::size_t>(i - start)];
  return segment;
}

// The group areas' Shirley keeps double precision, rounded to counts; the background functions keep a
// single-precision one (Background.cpp), the peak fit one of eight fixed passes (PeakModel.cpp).
AreaSegment ShirleyAreaSegment(std::span<const std::int32_t> counts, double levelAtStart, double levelAtEnd,
                               std::int32_t start, std::int32_t end) {
  CheckSegment(counts, start, end);
  const double a = levelAtStart;
  const double b = levelAtEnd;
  // The iteration below needs a background that falls from start to end; a flat or rising pair of
  // levels gets the straight line instead.
  if (a <= b) return LinearAreaSegment(counts, a, b, start, end);

  std::vector<double> background = StraightLine(a, b, start, end);
  const std::size_t n = background.size();
  double area = (a - b) / 2.0;
  for (std::int32_t i = start; i <= end; ++i)
    area += CountAt(counts, i) - background[static_cast<std::size_t>(i - start)];

  double newArea = 0.0;
  for (int iteration = 0; iteration < shirleyIterationLimit; ++iteration) {
    // Prevents a division by zero, both for the first estimate and after a pass that found no
    // count above its level.
    if (area == 0.0) area = 1.0;
    const double k = (a - b) / area;
    // The walk below copies the level of the next higher index wherever a count does not exceed
    // its own level, so the last slot must hold b first.
    background[n - 1] = b;
    double running = 0.0;
    for (std::int32_t i = end - 1; i >= start; --i) {
      const auto j = static_cast<std::size_t>(i - start);
      // The level rises with the net area already passed on the low-energy side. With a = 100, b =
      // 40 and area = 410, k is about 0.146, so a running net of 160 gives 40 + 23.4 = 63.4. The
      // bounds hold the level between b and a, even when a negative area makes k negative.
      const double level = std::min(b + std::max(0.0, k * running), a);
      if (CountAt(counts, i) > level) {
        running += CountAt(counts, i) - level;
        background[j] = level;
      } else {
        background[j] = background[j + 1];
      }
    }
    newArea = running;
    // Areas of 410 and 418.5 give about 0.0103 and call for another pass; 410 and 417 give about
    // 0.0085 and end the loop.
    const double change = std::fabs((area - newArea) / (area + newArea));
    trace::detail("CalculateShirleyBackground: iter %d, %lf, %lf, del %lf", iteration, area, newArea, change);
    if (change < shirleyTolerance) break;
    area = newArea;
  }

  AreaSegment segment;
  for (double value : background) segment.background.push_back(RoundToCount(value));
  segment.area = newArea;
  return segment;
}

// Uses the positive values as weights and skips the rest. Values 1, 2, 1 from 285 eV in steps of
// 0.1 give a mean offset of -0.1, so a mean of 284.9, a variance of 0.005 and a spread of about
// 0.071.
Centroid CentroidOf(std::span<const std::int32_t> values, double startBe, double dBe) {
  // Energies are taken relative to the first point: sums of squares of energies of
  // hundreds of eV would cancel the spread away.
  std::int64_t weight = 0;
  double first = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] <= 0) continue;
    weight += values[i];
    first += values[i] * (-static_cast<double>(i) * dBe);
  }
  // Without a positive value the result is the middle of the range and a spread of 9999, which
  // MeasureArea turns into a width of about 23546.
  if (weight <= 0) return {startBe - static_cast<double>(values.size()) * dBe / 2.0, noSpread};

  const double meanOffset = first / static_cast<double>(weight);
  double second = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] <= 0) continue;
    const double deviation = -static_cast<double>(i) * dBe - meanOffset;
    second += values[i] * deviation * deviation;
  }
  const double variance = second / static_cast<double>(weight);
  const double spread = variance > 0.0 && std::fabs(variance) > DBL_MIN ? std::sqrt(variance) : 0.0;
  return {startBe + meanOffset, spread};
}

AreaMeasurement MeasureArea(const SpectrumData& spectrum, std::int32_t resolution, const AreaInterval& interval) {
  const std::int32_t low = interval.lowBEIndex;
  const std::int32_t mid = interval.midBEIndex;
  const std::int32_t high = interval.highBEIndex;
  const std::int32_t k = interval.numEndPtsAveraged;
  const std::int32_t type = interval.backgroundType;
  const std::span<const std::int32_t> counts = spectrum.Counts;
  if (counts.empty() || !(0 <= high && high <= mid && mid <= low && low < spectrum.Npts()) || k < 0 || type < BckNone ||
      type > BckShirley)
    throw SpectrelArgumentError("Area interval outside the spectrum");

  AreaMeasurement measurement;
  const std::size_t npts = static_cast<std::size_t>(low - high) + 1;
  measurement.background.assign(npts, 0);
  if (type == BckNone) {
    for (std::int32_t i = high; i <= low; ++i) measurement.area += CountAt(counts, i);
  } else {
    const auto segment = type == BckLinear ? LinearAreaSegment : ShirleyAreaSegment;
    const double yHigh = AverageAround(counts, high, k);
    const double yMid = AverageAround(counts, mid, k);
    const double yLow = AverageAround(counts, low, k);
    // A single point has no segment: it keeps the level there.
    measurement.background[0] = static_cast<std::int32_t>(yHigh);
    if (mid > high) {
      const AreaSegment first = segment(counts, yHigh, yMid, high, mid);
      WriteSegment(measurement.background, 0, first);
      measurement.area += first.area;
    }
    if (low > mid) {
      const AreaSegment second = segment(counts, yMid, yLow, mid, low);
      // Both segments contain mid; the second one's background value there replaces the first
      // one's.
      WriteSegment(measurement.background, static_cast<std::size_t>(mid - high), second);
      measurement.area += second.area;
    }
  }

  if (const auto peak = DominantPeak(spectrum, resolution, interval)) {
    measurement.be = peak->Mean;
    measurement.fwhm = peak->Fwhm;
    measurement.maximum = RoundToCount(peak->Height);
    measurement.maxOffset = static_cast<std::int32_t>(spectrum.IndexOfBe(peak->Mean) - high);
    return measurement;
  }

  trace::detail("TCompositionGroupImpl::Initialize: PeakSearch failed");
  std::vector<std::int32_t> net(npts);
  for (std::size_t i = 0; i < npts; ++i)
    net[i] = counts[static_cast<std::size_t>(high) + i] - measurement.background[i];
  const Centroid centroid = CentroidOf(net, spectrum.BeOfIndex(high), spectrum.DBe);
  // IndexOfBe does not clamp to the grid, so the index is brought back into the spectrum before it
  // is used on counts.
  const auto peakIndex =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(spectrum.IndexOfBe(centroid.mean), 0, spectrum.Npts() - 1));
  measurement.be = centroid.mean;
  measurement.fwhm = centroid.standardDeviation * fwhmPerStandardDeviation;
  // This is the measured count with its background still included, whereas the search path stores
  // the Height of the peak found.
  measurement.maximum = counts[static_cast<std::size_t>(peakIndex)];
  measurement.maxOffset = peakIndex - high;
  return measurement;
}

}  // namespace spectrel

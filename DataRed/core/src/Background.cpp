/*
 * Builds the background under a stretch of a spectrum from two segments that meet at a middle
 * point. CalculateBackground averages the counts around three indices to get the levels, gives
 * neighbouring levels to the linear or the Shirley routine, and joins the results into whole
 * counts. The Shirley routine starts from the same straight line as the linear one and hands over
 * to it when the level does not fall. Segment bounds are inclusive, and a segment's arrays begin
 * at its own first point, not at index 0 of the counts.
 */
#include "spectrelcore/Background.h"

#include "spectrelcore/CountConversion.h"
#include "spectrelcore/SpectrelError.h"
#include "trace/Trace.h"

#include <algorithm>
#include <cmath>

namespace spectrel {
namespace {

constexpr int shirleyIterationLimit = 25;
constexpr float shirleyRelaxation = 1.0f;
// Compared with |old - new| / |old + new|, so areas of 100 and 102 (2 / 202 = 0.0099) count as
// converged.
constexpr double shirleyTolerance = 0.01;

void CheckSegment(std::span<const std::int32_t> counts, std::int32_t start, std::int32_t end) {
  if (start < 0 || start > end || static_cast<std::size_t>(end) >= counts.size())
    throw SpectrelArgumentError("Background: segment outside the counts");
}

// The line from levelAtStart at start to levelAtEnd at end.
std::vector<float> StraightLine(float levelAtStart, float levelAtEnd, std::int32_t start, std::int32_t end) {
  // The divisor is at least 1, so a one-point segment yields levelAtStart instead of dividing by
  // zero.
  const float step = (levelAtEnd - levelAtStart) / static_cast<float>(std::max(end - start, 1));
  std::vector<float> line(static_cast<std::size_t>(end - start) + 1);
  for (std::int32_t i = start; i <= end; ++i)
    line[static_cast<std::size_t>(i - start)] = levelAtStart + step * static_cast<float>(i - start);
  return line;
}

// The sum is taken in double because a float near 8388609 cannot hold the extra half: the result
// would be 8388610.
float RoundToWhole(float value) { return static_cast<float>(std::trunc(static_cast<double>(value) + 0.5)); }

}  // namespace

// The window is cut off at both ends of the counts, and the divisor is the number of points left:
// index 1 with radius 2 averages points 0 to 3 and divides by 4. The index must lie within the
// counts, or the window may be empty.
std::int32_t AverageAround(std::span<const std::int32_t> counts, std::int64_t index, std::int64_t radius) {
  const std::int64_t first = std::max<std::int64_t>(index - radius, 0);
  const std::int64_t last = std::min<std::int64_t>(index + radius, static_cast<std::int64_t>(counts.size()) - 1);
  std::int64_t sum = 0;
  for (std::int64_t i = first; i <= last; ++i) sum += counts[static_cast<std::size_t>(i)];
  return SaturateToCount(sum / (last - first + 1));
}

std::vector<std::int32_t> CalculateBackground(std::span<const std::int32_t> counts, std::int32_t lowBEIndex,
                                              std::int32_t midBEIndex, std::int32_t highBEIndex,
                                              std::int32_t numEndPointsToAverage, std::int32_t backgroundType) {
  if (counts.empty() || highBEIndex > midBEIndex || midBEIndex > lowBEIndex || numEndPointsToAverage < 0 ||
      static_cast<std::size_t>(lowBEIndex) >= counts.size() || highBEIndex < 0 || backgroundType < BckNone ||
      backgroundType > BckShirley)
    throw SpectrelArgumentError("CalculateBackground: invalid arguments");

  const float yHigh = static_cast<float>(AverageAround(counts, highBEIndex, numEndPointsToAverage));
  const float yMid = static_cast<float>(AverageAround(counts, midBEIndex, numEndPointsToAverage));
  const float yLow = static_cast<float>(AverageAround(counts, lowBEIndex, numEndPointsToAverage));

  std::vector<float> background(static_cast<std::size_t>(lowBEIndex - highBEIndex) + 1, 0.0f);
  if (backgroundType != BckNone) {
    const auto segment = backgroundType == BckLinear ? LinearBackground : CalculateShirleyBackground;
    // A single point has no segment: it keeps the level there.
    background[0] = yHigh;
    if (midBEIndex - highBEIndex >= 1) {
      const BackgroundSegment first = segment(counts, yHigh, yMid, highBEIndex, midBEIndex);
      std::copy(first.Background.begin(), first.Background.end(), background.begin());
    }
    if (lowBEIndex - midBEIndex >= 1) {
      const BackgroundSegment second = segment(counts, yMid, yLow, midBEIndex, lowBEIndex);
      // Both segments hold the middle point, and the second one's value stands. With indices 100,
      // 110 and 130 the second segment is copied from element 10 of 31.
      std::copy(second.Background.begin(), second.Background.end(), background.begin() + (midBEIndex - highBEIndex));
    }
  }

  std::vector<std::int32_t> values(background.size());
  std::transform(background.begin(), background.end(), values.begin(),
                 [](float value) { return TruncateToCount(value); });
  return values;
}

BackgroundSegment LinearBackground(std::span<const std::int32_t> counts, float levelAtStart, float levelAtEnd,
                                   std::int32_t start, std::int32_t end) {
  CheckSegment(counts, start, end);
  BackgroundSegment segment;
  segment.Background = StraightLine(levelAtStart, levelAtEnd, start, end);
  segment.Cumulative.assign(segment.Background.size(), 0.0f);
  float area = 0.0f;
  for (std::int32_t i = start + 1; i <= end; ++i) {
    area += static_cast<float>(counts[static_cast<std::size_t>(i)]) -
            segment.Background[static_cast<std::size_t>(i - start)];
    // Element j holds the area of points start + 1 to start + 1 + j, so the first point adds
    // nothing and the last element stays 0.
    segment.Cumulative[static_cast<std::size_t>(i - start - 1)] = area;
  }
  segment.Area = area;
  return segment;
}

// The background functions' Shirley keeps single precision; the group areas keep theirs in double,
// rounded to counts (AreaGroup.cpp), the peak fit its eight fixed passes (PeakModel.cpp).
BackgroundSegment CalculateShirleyBackground(std::span<const std::int32_t> counts, float levelAtStart, float levelAtEnd,
                                             std::int32_t start, std::int32_t end) {
  CheckSegment(counts, start, end);
  const float a = levelAtStart;
  const float b = levelAtEnd;
  // The iteration spreads the drop from a to b over the segment; level or rising ends have no drop
  // to spread.
  if (a <= b) return LinearBackground(counts, a, b, start, end);

  const std::size_t n = static_cast<std::size_t>(end - start) + 1;
  BackgroundSegment segment;
  segment.Background = StraightLine(a, b, start, end);
  segment.Cumulative.assign(n, 0.0f);
  float area = 0.0f;
  for (std::int32_t i = start; i <= end; ++i)
    area += static_cast<float>(counts[static_cast<std::size_t>(i)]) -
            segment.Background[static_cast<std::size_t>(i - start)];
  area += (a - b) / 2.0f;

  float newArea = 0.0f;
  for (int iteration = 0; iteration < shirleyIterationLimit; ++iteration) {
    if (area == 0.0f) area = 1.0f;
    // k makes the whole area account for the whole drop: with a = 500, b = 100 and an area of
    // 8000, k is 0.05, and a point with 2000 of area beyond it gets the level 200.
    const float k = (a - b) / area;
    segment.Background[n - 1] = b;
    segment.Cumulative[n - 1] = 0.0f;
    float running = 0.0f;
    // Runs backwards because the level at a point depends on the area between it and the end.
    for (std::int32_t i = end - 1; i >= start; --i) {
      const std::size_t j = static_cast<std::size_t>(i - start);
      const float level = static_cast<float>(
          std::min(static_cast<double>(b) + std::max(0.0, static_cast<double>(k) * running), static_cast<double>(a)));
      const float count = static_cast<float>(counts[static_cast<std::size_t>(i)]);
      // Only counts above the level add area, so running never falls; a point at or below it takes
      // its neighbour's background.
      if (count > level) {
        running = running + count - level;
        segment.Background[j] = level;
      } else {
        segment.Background[j] = segment.Background[j + 1];
      }
      segment.Cumulative[j] = running;
    }
    newArea = running;
    const double change = std::fabs((area - newArea) / (area + newArea));
    trace::detail("CalculateShirleyBackground: iter %d, %lf, %lf, del %lf", iteration, static_cast<double>(area),
                  static_cast<double>(newArea), change);
    if (change < shirleyTolerance) {
      area = newArea;
      break;
    }
    area = area + (newArea - area) * shirleyRelaxation;
  }

  // The last sweep's area, which matches Cumulative even when the iteration limit ended the loop.
  segment.Area = newArea;
  std::transform(segment.Background.begin(), segment.Background.end(), segment.Background.begin(), RoundToWhole);
  std::transform(segment.Cumulative.begin(), segment.Cumulative.end(), segment.Cumulative.begin(), RoundToWhole);
  return segment;
}

}  // namespace spectrel

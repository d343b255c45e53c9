#pragma once
// The measurement behind an area group: the background under an index interval of a
// spectrum, the area above it, and the position, width and height of the interval's peak.
#include <cstdint>
#include <span>
#include <vector>

#include "spectrelcore/SpectrumData.h"

namespace spectrel {

struct AreaInterval {
  std::int32_t lowBEIndex = 0;
  std::int32_t midBEIndex = 0;
  std::int32_t highBEIndex = 0;
  std::int32_t numEndPtsAveraged = 0;
  std::int32_t backgroundType = 0;  // BckNone, BckLinear or BckShirley
};

struct AreaMeasurement {
  std::vector<std::int32_t> background;  // highBEIndex .. lowBEIndex
  double area = 0.0;
  double be = 0.0;
  double fwhm = 0.0;
  std::int32_t maximum = 0;
  std::int32_t maxOffset = 0;  // from highBEIndex
};

// The background of one segment from start to end (start the smaller index) and the area above it.
struct AreaSegment {
  std::vector<std::int32_t> background;
  double area = 0.0;
};

// The straight line, truncated to counts; the area leaves out the start point.
AreaSegment LinearAreaSegment(std::span<const std::int32_t> counts, double levelAtStart, double levelAtEnd,
                              std::int32_t start, std::int32_t end);
// The iterative Shirley background, rounded to counts; the straight line when the start level is not above the end
// level.
AreaSegment ShirleyAreaSegment(std::span<const std::int32_t> counts, double levelAtStart, double levelAtEnd,
                               std::int32_t start, std::int32_t end);

// The count-weighted mean energy and standard deviation of the positive values, point i at startBe - i * dBe.
struct Centroid {
  double mean = 0.0;
  double standardDeviation = 0.0;
};
Centroid CentroidOf(std::span<const std::int32_t> values, double startBe, double dBe);

// The peak is the tallest searched peak inside [highBEIndex, lowBEIndex), else the centroid of the net counts.
// Throws SpectrelArgumentError for an interval or background type the spectrum does not allow.
AreaMeasurement MeasureArea(const SpectrumData& spectrum, std::int32_t resolution, const AreaInterval& interval);

}  // namespace spectrel

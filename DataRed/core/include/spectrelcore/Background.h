#pragma once
// Backgrounds under a peak region: none, a straight line, or the iterative
// Shirley background, over an index interval that may be split at a middle
// point into two independent segments.
#include <cstdint>
#include <span>
#include <vector>

namespace spectrel {

constexpr std::int32_t BckNone = 0;
constexpr std::int32_t BckLinear = 1;
constexpr std::int32_t BckShirley = 2;

// The background values of one segment from start (the higher-energy end, the
// smaller index) to end, element 0 at start.
struct BackgroundSegment {
  std::vector<float> Background;
  std::vector<float> Cumulative;  // area above the background accumulated along the segment
  float Area = 0.0f;
};

// The background at indices highBEIndex..lowBEIndex, truncated to counts.
std::vector<std::int32_t> CalculateBackground(std::span<const std::int32_t> counts, std::int32_t lowBEIndex,
                                              std::int32_t midBEIndex, std::int32_t highBEIndex,
                                              std::int32_t numEndPointsToAverage, std::int32_t backgroundType);

// The integer mean of the counts within radius of index.
std::int32_t AverageAround(std::span<const std::int32_t> counts, std::int64_t index, std::int64_t radius);

BackgroundSegment LinearBackground(std::span<const std::int32_t> counts, float levelAtStart, float levelAtEnd,
                                   std::int32_t start, std::int32_t end);
// Falls back to the straight line when the start level is not above the end level.
BackgroundSegment CalculateShirleyBackground(std::span<const std::int32_t> counts, float levelAtStart, float levelAtEnd,
                                             std::int32_t start, std::int32_t end);

}  // namespace spectrel

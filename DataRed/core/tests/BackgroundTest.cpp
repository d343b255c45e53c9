/*
 * Checks the background calculation from its parts up: AverageAround gives the end levels,
 * LinearBackground and CalculateShirleyBackground build one segment between two levels, and
 * CalculateBackground validates the interval and returns whole counts for high to low index. The
 * segment functions return floats together with a running area, summed from the low-energy end
 * toward index 0. Expected values are worked out by hand, so a change in rounding, truncation or
 * stopping rule shows up here.
 */
#include "spectrelcore/Background.h"

#include "spectrelcore/SpectrelError.h"
#include "trace/Trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace spectrel;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::SizeIs;
using ::testing::StartsWith;

std::vector<std::int32_t> Peak() {
  // A peak on a step: high level about 400 at the start, 100 at the end.
  return {400, 402, 398, 410, 520, 900, 1600, 2100, 1500, 800, 360, 180, 120, 100, 104, 96, 100};
}

TEST(CalculateBackground, LinesBetweenTheEndLevels) {
  const struct {
    std::vector<std::int32_t> counts;
    std::int32_t low, mid, high, average;
    // Holds low - high + 1 values, the first one for index high rather than for index 0.
    std::vector<std::int32_t> expected;
  } cases[] = {
      {{10, 7, 4}, 2, 2, 0, 0, {10, 7, 4}},
      {{10, 9, 4}, 2, 2, 0, 0, {10, 7, 4}},
      {{10, 9, 4}, 2, 0, 0, 0, {10, 7, 4}},
      {{10, 20, 6, 30, 2}, 4, 2, 0, 0, {10, 8, 6, 4, 2}},
      {{50, 10, 20, 6, 30, 2, 50}, 5, 3, 1, 0, {10, 8, 6, 4, 2}},
      {{9, 11, 5, 3, 1, 2, 3}, 5, 5, 1, 1, {8, 6, 5, 3, 2}},
      {{1, 2, 3, 4, 100}, 4, 4, 0, 10, {22, 22, 22, 22, 22}},
      {{7, 3, 4}, 1, 1, 1, 0, {3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalculateBackground(c.counts, c.low, c.mid, c.high, c.average, BckLinear), c.expected)
        << c.counts.size() << " points from " << c.high;
  }
}

// The zeros still fill the interval: one value for 5 to 5 and ten for 3 to 12.
TEST(CalculateBackground, NoneIsZeroEverywhere) {
  EXPECT_THAT(CalculateBackground(Peak(), 5, 5, 5, 0, BckNone), ElementsAre(0));
  EXPECT_THAT(CalculateBackground(Peak(), 12, 8, 3, 2, BckNone), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// Radius 3 at either end adds four counts of 2e9, so the sum of 8e9 needs more than 32 bits before
// it is divided.
TEST(CalculateBackground, EndLevelsOfHighCountsDoNotOverflow) {
  const std::vector<std::int32_t> counts(8, 2000000000);
  EXPECT_THAT(CalculateBackground(counts, 7, 7, 0, 3, BckLinear), Each(2000000000));
}

TEST(CalculateBackground, ShirleyStaysBetweenTheEndLevels) {
  const std::vector<std::int32_t> counts = Peak();
  const std::vector<std::int32_t> shirley = CalculateBackground(counts, 16, 16, 0, 0, BckShirley);
  ASSERT_THAT(shirley, SizeIs(17));
  EXPECT_EQ(shirley.back(), 100);
  for (std::size_t i = 0; i < shirley.size(); ++i) {
    EXPECT_LE(shirley[i], 400) << i;
    EXPECT_GE(shirley[i], 100) << i;
    if (i + 1 < shirley.size()) {
      EXPECT_GE(shirley[i], shirley[i + 1]) << "rises toward the high-energy end at " << i;
    }
  }
  // Where the counts dip below the level it stays flat: index 14 and 15 lie under 104.
  EXPECT_EQ(shirley[15], 100);
  EXPECT_EQ(shirley[14], 100);
  // The step happens under the peak, not along a straight line.
  EXPECT_GT(shirley[4], 350);
  // A straight line from 400 to 100 drops 18.75 a point and passes 325 at index 4 and 212.5 at
  // index 10, so these two bounds rule it out.
  EXPECT_LT(shirley[10], 150);
}

// The level climbs from 100 to 400 toward low energy, the wrong way for a Shirley step, so the
// result is the line with 75 counts a point.
TEST(CalculateBackground, ShirleyOfAnInvertedStepIsTheStraightLine) {
  const std::vector<std::int32_t> counts = {100, 300, 500, 420, 400};
  EXPECT_THAT(CalculateBackground(counts, 4, 4, 0, 0, BckShirley), ElementsAre(100, 175, 250, 325, 400));
}

TEST(CalculateBackground, RefusesBadIntervalsAndTypes) {
  const std::vector<std::int32_t> counts = Peak();
  const struct {
    const char* name;
    std::int32_t low, mid, high, average, type;
  } cases[] = {
      {"low index equal to Npts", 17, 10, 0, 0, BckLinear},
      {"high above mid", 10, 4, 5, 0, BckLinear},
      {"mid above low", 10, 11, 0, 0, BckLinear},
      {"negative high", 10, 5, -1, 0, BckLinear},
      {"negative averaging", 10, 5, 0, -1, BckLinear},
      {"type 3", 10, 5, 0, 0, 3},
      {"type -1", 10, 5, 0, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(CalculateBackground(counts, c.low, c.mid, c.high, c.average, c.type), SpectrelArgumentError) << c.name;
  }
  // No index is valid in an empty spectrum, so it is refused even for the type that needs no
  // counts.
  EXPECT_THROW(CalculateBackground({}, 0, 0, 0, 0, BckNone), SpectrelArgumentError);
}

// Neighbours outside the counts are dropped from both the sum and the divisor: index 0 with radius
// 1 gives (1 + 2) / 2 = 1, and index 3 with radius 2 gives 3 / 4 = 0.
TEST(AverageAround, IntegerMeanInsideTheCounts) {
  const std::vector<std::int32_t> counts = {1, 2, 4, -9, 6};
  EXPECT_EQ(AverageAround(counts, 2, 0), 4);
  EXPECT_EQ(AverageAround(counts, 0, 1), 1);
  EXPECT_EQ(AverageAround(counts, 3, 1), 0) << "1/3 truncated";
  EXPECT_EQ(AverageAround(counts, 3, 2), 0);
  EXPECT_EQ(AverageAround(counts, 4, 1), -1) << "-3/2 truncated toward zero";
}

// Only the middle point is above the line, by 9 - 7 = 2. Summing from the last index back gives 0,
// 2, 2, so the first cumulative value equals the area.
TEST(LinearBackground, AccumulatesTheAreaAboveTheLine) {
  const std::vector<std::int32_t> counts = {0, 10, 9, 4, 0};
  const BackgroundSegment segment = LinearBackground(counts, 10.0f, 4.0f, 1, 3);
  EXPECT_THAT(segment.Background, ElementsAre(10.0f, 7.0f, 4.0f));
  EXPECT_THAT(segment.Cumulative, ElementsAre(2.0f, 2.0f, 0.0f));
  EXPECT_EQ(segment.Area, 2.0f);
  // Index 5 is one past the last count.
  EXPECT_THROW(LinearBackground(counts, 1.0f, 1.0f, 3, 5), SpectrelArgumentError);
}

// With an area of 20 the first point's background is 2 + 8 * 18 / 20 = 9.2, its net count 2.8 and
// the new area 18 + 2.8 = 20.8. The next pass gives 8.923 and 21.0769. The change is measured
// against the sum of both areas, 0.8 / 40.8 = 0.0196, which calls for another pass; 0.0066 ends
// the loop. Background and Cumulative come back as whole numbers, the area does not.
TEST(CalculateShirleyBackground, IteratesUntilTheAreaSettles) {
  // Has to exist before the call, or the trace lines of the iterations are not captured.
  trace::CaptureSink capture;
  const BackgroundSegment segment = CalculateShirleyBackground(std::vector<std::int32_t>{12, 20, 2}, 10.0f, 2.0f, 0, 2);
  EXPECT_THAT(segment.Background, ElementsAre(9.0f, 2.0f, 2.0f));
  EXPECT_THAT(segment.Cumulative, ElementsAre(21.0f, 18.0f, 0.0f));
  EXPECT_THAT(segment.Area, FloatNear(21.0769f, 1e-3f));
  const std::vector<std::string> lines = capture.lines();
  ASSERT_THAT(lines, SizeIs(2));
  EXPECT_THAT(lines[0], StartsWith("CalculateShirleyBackground: iter 0, 20.000000, 20.799999, del 0.0196"));
  EXPECT_THAT(lines[1], StartsWith("CalculateShirleyBackground: iter 1, 20.799999, 21.0769"));
}

TEST(CalculateShirleyBackground, KeepsTheLevelWhereTheCountsDoNotRiseAboveIt) {
  // The start count equals the high level, so the walk never lifts the background there.
  const BackgroundSegment segment = CalculateShirleyBackground(std::vector<std::int32_t>{10, 20, 2}, 10.0f, 2.0f, 0, 2);
  // The first value is 2 although the high level passed in is 10, so callers cannot rely on the
  // curve reaching that level.
  EXPECT_THAT(segment.Background, ElementsAre(2.0f, 2.0f, 2.0f));
}

}  // namespace

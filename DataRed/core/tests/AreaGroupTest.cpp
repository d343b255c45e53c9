/*
 * Checks how MeasureArea turns an interval of a spectrum into a background, an area and a peak
 * position, width and height. Index 0 is the highest binding energy, so an interval is written as
 * low, mid and high index with high the smallest, followed by the averaging radius and the
 * background type. The early tests pin background and area on counts small enough to add by hand;
 * the later ones pin the peak, taken from a peak search or, when that finds nothing in the
 * interval, from the centroid of the net counts. ShirleyAreaSegment and CentroidOf are also called
 * directly.
 */
#include "spectrelcore/AreaGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectrelcore/Background.h"
#include "spectrelcore/SpectrelError.h"

using spectrel::AreaInterval;
using spectrel::AreaMeasurement;
using spectrel::BckLinear;
using spectrel::BckNone;
using spectrel::BckShirley;
using spectrel::SpectrumData;

namespace {

// The last count lies at lowBe and the energy rises by dBe toward index 0: of ten counts from
// 100.0 in steps of 0.5, index 2 is at 103.5.
SpectrumData Spectrum(std::vector<std::int32_t> counts, double lowBe = 100.0, double dBe = 0.5) {
  SpectrumData spectrum;
  spectrum.Counts = std::move(counts);
  spectrum.LowBe = lowBe;
  spectrum.DBe = dBe;
  return spectrum;
}

// A Gaussian of the given height and standard deviation (in points) on a flat level, dataset order.
std::vector<std::int32_t> GaussianOnLevel(int npts, double centre, double height, double sigma, double level) {
  std::vector<std::int32_t> counts(static_cast<std::size_t>(npts));
  for (int i = 0; i < npts; ++i)
    counts[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(std::lround(level + height * std::exp(-0.5 * std::pow((i - centre) / sigma, 2))));
  return counts;
}

TEST(AreaGroupTest, WithoutBackgroundTheAreaIsTheSumOfTheCounts) {
  const AreaMeasurement m = MeasureArea(Spectrum({10, 20, 30}), 0, {2, 0, 0, 0, BckNone});
  EXPECT_EQ(m.area, 60.0);
  EXPECT_EQ(m.background, (std::vector<std::int32_t>{0, 0, 0}));
}

// The line is 10, 20, 30, so the net counts are 0, 30 and 0 and the area is 30.
TEST(AreaGroupTest, LinearAreaLeavesOutTheFirstPoint) {
  const AreaMeasurement m = MeasureArea(Spectrum({10, 50, 30}), 0, {2, 0, 0, 0, BckLinear});
  EXPECT_EQ(m.background, (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(m.area, 30.0);
}

// The first segment runs 10, 15, 20 over indices 0 to 2 and the second 20, 30, 40 over 2 to 4. The
// shared index 2 appears once in the background and once in the area, 15 + 0 + 30 + 0 = 45.
TEST(AreaGroupTest, TwoSegmentsMeetAtTheMiddlePointWithTheSecondSegmentsValue) {
  const AreaMeasurement m = MeasureArea(Spectrum({10, 30, 20, 60, 40}), 0, {4, 2, 0, 0, BckLinear});
  EXPECT_EQ(m.background, (std::vector<std::int32_t>{10, 15, 20, 30, 40}));
  EXPECT_EQ(m.area, (30 - 15) + (20 - 20) + (60 - 30) + (40 - 40));
}

// The high-energy end (10) is lower than the low-energy end (30), so there is no step to follow
// and both types give 10, 15, 20, 25, 30.
TEST(AreaGroupTest, ShirleyWithoutAFallingStepIsTheStraightLine) {
  const SpectrumData spectrum = Spectrum({10, 50, 70, 40, 30});
  const AreaMeasurement linear = MeasureArea(spectrum, 0, {4, 0, 0, 0, BckLinear});
  const AreaMeasurement shirley = MeasureArea(spectrum, 0, {4, 0, 0, 0, BckShirley});
  EXPECT_EQ(shirley.background, linear.background);
  EXPECT_EQ(shirley.area, linear.area);
}

TEST(AreaGroupTest, ShirleyStaysBetweenItsEndLevelsAndFlatWhereTheCountsDip) {
  // High-energy level 200 at index 0, low-energy level 100 at the end, a dip below the step at index 6.
  const std::vector<std::int32_t> counts = {200, 210, 260, 400, 300, 180, 90, 120, 100};
  const spectrel::AreaSegment segment = spectrel::ShirleyAreaSegment(counts, 200.0, 100.0, 0, 8);
  ASSERT_EQ(segment.background.size(), counts.size());
  for (std::int32_t value : segment.background) {
    EXPECT_LE(value, 200);
    EXPECT_GE(value, 100);
  }
  // The count of 90 at index 6 is under the low level of 100, so the background gains nothing
  // between index 7 and index 6.
  EXPECT_EQ(segment.background[6], segment.background[7]);
  EXPECT_EQ(segment.background[8], 100);
  EXPECT_GT(segment.area, 0.0);
}

// An accepted interval keeps 0 <= high <= mid <= low < Npts, an averaging radius of at least 0 and
// a known type.
TEST(AreaGroupTest, IntervalsAndTypesTheSpectrumDoesNotAllowAreRefused) {
  const SpectrumData spectrum = Spectrum({1, 2, 3, 4, 5});
  const AreaInterval refused[] = {
      {3, 1, 2, 0, BckNone},  // high above mid
      {2, 3, 1, 0, BckNone},  // mid above low
      {5, 2, 1, 0, BckNone},  // low at Npts
      {3, 2, -1, 0, BckNone}, {3, 2, 1, -1, BckNone}, {3, 2, 1, 0, 3}, {3, 2, 1, 0, -1},
  };
  for (const AreaInterval& interval : refused)
    EXPECT_THROW(MeasureArea(spectrum, 0, interval), SpectrelArgumentError)
        << interval.lowBEIndex << " " << interval.midBEIndex << " " << interval.highBEIndex;
  // With no counts even low index 0 is not below Npts, so an empty spectrum is refused for every
  // interval.
  EXPECT_THROW(MeasureArea(Spectrum({}), 0, {0, 0, 0, 0, BckNone}), SpectrelArgumentError);
}

TEST(AreaGroupTest, SearchedPeakInsideTheIntervalGivesPositionWidthAndHeight) {
  const SpectrumData spectrum = Spectrum(GaussianOnLevel(101, 50.0, 5000.0, 3.0, 100.0), 280.0, 0.1);
  const AreaMeasurement m = MeasureArea(spectrum, 0, {80, 50, 20, 2, BckLinear});
  EXPECT_NEAR(m.be, spectrum.BeOfIndex(50), 0.05);
  EXPECT_NEAR(m.fwhm, 2.3548 * 3.0 * 0.1, 0.1);
  // The tolerance of 100 equals the flat level, so both the net height of 5000 and the raw count
  // of 5100 pass.
  EXPECT_NEAR(m.maximum, 5000, 100);
  EXPECT_EQ(m.maxOffset, 50 - 20);
}

// Net counts of 10, 20, 10 around index 65 have a variance of (10 + 10) / 40 = 0.5 points squared,
// hence the sqrt(0.5) in the width. The maximum is the raw count of 120, with the background still
// in it.
TEST(AreaGroupTest, WithoutASearchedPeakInTheIntervalTheCentroidIsTaken) {
  // A tall peak sits at index 30, outside; the interval 50..80 holds only a bump too small to be found.
  std::vector<std::int32_t> counts = GaussianOnLevel(101, 30.0, 5000.0, 3.0, 100.0);
  counts[64] += 10;
  counts[65] += 20;
  counts[66] += 10;
  const SpectrumData spectrum = Spectrum(counts, 280.0, 0.1);
  const AreaMeasurement m = MeasureArea(spectrum, 0, {80, 50, 50, 0, BckLinear});
  EXPECT_NEAR(m.be, spectrum.BeOfIndex(65), 1e-9);
  EXPECT_NEAR(m.fwhm, 2.354820045 * std::sqrt(0.5) * 0.1, 1e-9);
  EXPECT_EQ(m.maxOffset, 65 - 50);
  EXPECT_EQ(m.maximum, counts[65]);
}

// The position is 103.5 at the high index less half of six steps of 0.5, which is 102.0. The width
// comes from a standard deviation of 9999, so callers must expect that value when nothing rises
// above the background.
TEST(AreaGroupTest, NoPositiveNetCountPutsThePeakMidIntervalWithTheWidestSpread) {
  const AreaMeasurement m =
      MeasureArea(Spectrum(std::vector<std::int32_t>(10, 0), 100.0, 0.5), 0, {7, 2, 2, 0, BckNone});
  EXPECT_DOUBLE_EQ(m.be, (100.0 + 7 * 0.5) - 6 * 0.5 / 2.0);
  EXPECT_DOUBLE_EQ(m.fwhm, 9999.0 * 2.354820045);
}

// The counts add up to 4e9, past 32 bits. A spread taken as mean square minus squared mean would
// subtract two numbers near 1.96e6 to get 2.5e-5 and miss the 1e-12 tolerance.
TEST(CentroidTest, SpreadAtHighEnergiesIsExact) {
  // Two equal tall points 0.01 eV apart near 1400 eV: the spread is half the distance.
  const spectrel::Centroid centroid =
      spectrel::CentroidOf(std::vector<std::int32_t>{2000000000, 2000000000}, 1400.0, 0.01);
  EXPECT_NEAR(centroid.mean, 1399.995, 1e-9);
  EXPECT_NEAR(centroid.standardDeviation, 0.005, 1e-12);
}

// The -5 has to be left out: weighing it in would move the mean off index 2 and give a spread
// other than zero.
TEST(CentroidTest, LonePointHasNoSpread) {
  const spectrel::Centroid centroid = spectrel::CentroidOf(std::vector<std::int32_t>{0, -5, 700000, 0}, 1253.6, 0.05);
  EXPECT_DOUBLE_EQ(centroid.mean, 1253.6 - 2 * 0.05);
  EXPECT_EQ(centroid.standardDeviation, 0.0);
}

}  // namespace

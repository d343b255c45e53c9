/*
 * Checks the arithmetic on whole spectra: sums and differences, background and scaling, resampling
 * through a natural cubic spline, reading counts at an energy, and aligning one spectrum's display
 * to another. Small synthetic grids make the expected counts computable by hand, while a table of
 * reference values and a point-by-point spline evaluation judge the resampling. Counts are stored
 * from the highest energy down, whereas spline tables ascend, so many checks index from the back.
 * Several tests set shifts and display scales to pin down which operand's transforms take part.
 */
#include "spectrelcore/SpectrumMath.h"
#include "spectrelcore/CountConversion.h"
#include "spectrelcore/functions.h"

#include "ErrorText.h"
#include "ReferenceSpectrum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace spectrel;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::int32_t maxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minCount = std::numeric_limits<std::int32_t>::min();

// Index 0 of counts belongs to the highest energy, lowBe + (n - 1) * dBe, and the last element to
// lowBe. The default history "h" is what shows up in combined histories such as "SumOf(h,h)".
SpectrumData Spectrum(std::vector<std::int32_t> counts, double lowBe, double dBe, std::string history = "h") {
  SpectrumData spectrum;
  spectrum.Counts = std::move(counts);
  spectrum.LowBe = lowBe;
  spectrum.DBe = dBe;
  spectrum.History = std::move(history);
  return spectrum;
}

// Point i holds first + i * step. As index 0 is the highest energy, a positive step gives counts
// that fall as energy rises.
std::vector<std::int32_t> Ramp(std::size_t n, std::int32_t first, std::int32_t step) {
  std::vector<std::int32_t> counts(n);
  for (std::size_t i = 0; i < n; ++i) counts[i] = first + static_cast<std::int32_t>(i) * step;
  return counts;
}

// The tolerance is one-sided: 3.0009 steps pass and 3.0011 do not, while 2.9995 fails although it
// is closer to a whole number than 3.0009 is. Add depends on this choice between pairing points
// directly and resampling.
TEST(GridsInPhase, OnlyAFractionJustAboveAWholeStepCounts) {
  EXPECT_TRUE(GridsInPhase(100.0, 1.0, 100.0));
  EXPECT_TRUE(GridsInPhase(100.0, 1.0, 103.0));
  EXPECT_TRUE(GridsInPhase(100.0, 1.0, 103.0009));
  EXPECT_FALSE(GridsInPhase(100.0, 1.0, 103.0011));
  EXPECT_FALSE(GridsInPhase(100.0, 1.0, 102.9995));
  EXPECT_FALSE(GridsInPhase(100.0, 0.5, 100.25));
}

TEST(Add, SpectrumToItselfDoublesEveryPoint) {
  // The width of this grid in steps comes out just below 41 in floating point.
  const SpectrumData spectrum = Spectrum(Ramp(41, 10, 3), 284.3, 0.2, "raw");
  // Truncating a width just below 41 would lose a point, so the sum has to keep all 41 points in
  // spite of the rounding error.
  const SpectrumData sum = Add(spectrum, spectrum);
  ASSERT_EQ(sum.Npts(), 41);
  for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(sum.Counts[i], 2 * spectrum.Counts[i]);
  EXPECT_EQ(sum.LowBe, 284.3);
  EXPECT_EQ(sum.DBe, 0.2);
  EXPECT_EQ(sum.History, "SumOf(raw,raw)");
}

// this: 100..109 eV at 1 eV; the other starts `offset` higher with the same step
// unless given another one.
TEST(Add, ResamplesTheOtherOperandUnlessTheGridsAreInPhase) {
  // With offset 2 the overlap is 102 to 109 eV, eight points. With 2.0005 the grids still count as
  // in phase, so the sum starts at the other's own 102.0005 and has seven points. With 2.5 or
  // 2.9995 the other is resampled onto this grid, whose first point inside the overlap is 103. A
  // different step forces resampling even when the low ends coincide with a grid point.
  const struct {
    double offset;
    double step;
    double expectedLow;
    std::int32_t expectedPoints;
    bool direct;
  } cases[] = {
      {2.0, 1.0, 102.0, 8, true},     {2.0005, 1.0, 102.0005, 7, true}, {2.5, 1.0, 103.0, 7, false},
      {2.9995, 1.0, 103.0, 7, false}, {2.0, 0.5, 102.0, 8, false},
  };
  const SpectrumData self = Spectrum(Ramp(10, 1000, -10), 100.0, 1.0);
  for (const auto& c : cases) {
    // Halving the step doubles the points to 20, so the other operand still reaches beyond this
    // one's 109 eV and the upper end of the sum is set by this spectrum.
    const std::size_t n = static_cast<std::size_t>(10 / c.step);
    const SpectrumData other = Spectrum(Ramp(n, 50, 7), 100.0 + c.offset, c.step);
    const SpectrumData sum = Add(self, other);
    EXPECT_DOUBLE_EQ(sum.LowBe, c.expectedLow) << c.offset;
    EXPECT_EQ(sum.DBe, 1.0);
    EXPECT_EQ(sum.History, "SumOf(h,h)");
    ASSERT_EQ(sum.Npts(), c.expectedPoints) << c.offset;
    // Index 7 of this spectrum is 102 eV, the energy where the other's last point, index 9, lies.
    // Resampled cases are checked only for their grid and history here.
    if (c.direct) {
      // The last point of the sum is this at index 7 plus the other's last point.
      for (std::size_t k = 0; k < sum.Counts.size(); ++k)
        EXPECT_EQ(sum.Counts[sum.Counts.size() - 1 - k], self.Counts[7 - k] + other.Counts[9 - k]);
    }
  }
}

TEST(Add, ResampledOperandKeepsCountsPerStep) {
  // A flat other spectrum at half the step holds half the counts per point.
  const SpectrumData self = Spectrum(std::vector<std::int32_t>(10, 0), 100.0, 1.0);
  // Resampling multiplies by new step over old step: 50 counts per 0.5 eV become 100 per 1 eV. The
  // zero operand leaves just the resampled counts in the sum, and the comparison takes its length
  // from the result, so it makes no demand on the number of points.
  const SpectrumData other = Spectrum(std::vector<std::int32_t>(20, 50), 100.0, 0.5);
  const SpectrumData sum = Add(self, other);
  EXPECT_EQ(sum.LowBe, 100.0);
  EXPECT_THAT(sum.Counts, ElementsAreArray(std::vector<std::int32_t>(sum.Counts.size(), 100)));
}

// This spectrum's BEShift of 1 moves its low end from 100 to 101, while its XShift of 5 is
// ignored; the other's 98 + 2 + 1 is also 101, so the points pair up one to one. The other's
// counts are transformed first and this one's are taken raw: the first point is 1000 - (10 + 10) *
// 2 = 960.
TEST(Subtract, UsesTheOperandsTransformsButOnlyThisBEShift) {
  SpectrumData self = Spectrum(Ramp(10, 1000, 100), 100.0, 1.0, "a");
  self.BEShift = 1.0;
  self.XShift = 5.0;
  self.YOffset = 100.0;
  self.YScale = 3.0;
  SpectrumData other = Spectrum(Ramp(10, 10, 1), 98.0, 1.0, "b");
  other.BEShift = 2.0;
  other.XShift = 1.0;
  other.YOffset = 10.0;
  other.YScale = 2.0;

  const SpectrumData difference = Subtract(self, other);
  ASSERT_EQ(difference.Npts(), 10);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(difference.Counts[i], self.Counts[i] - (other.Counts[i] + 10) * 2);
  // The shift is now part of LowBe, so the result's own shifts must be zero or it would be applied
  // twice.
  EXPECT_EQ(difference.LowBe, 101.0);
  EXPECT_EQ(difference.BEShift, 0.0);
  EXPECT_EQ(difference.XShift, 0.0);
  EXPECT_EQ(difference.YOffset, 0.0);
  EXPECT_EQ(difference.YScale, 1.0);
  EXPECT_EQ(difference.History, "DifferenceOf(a,b)");
}

// The points at 109 and 110 eV, or at 99 and 100, are neighbours one step apart, but the two grids
// have no energy in common, and that is refused instead of giving an empty spectrum.
TEST(AddAndSubtract, SpectraThatOnlyTouchDoNotOverlap) {
  const SpectrumData self = Spectrum(Ramp(10, 0, 1), 100.0, 1.0);
  const SpectrumData above = Spectrum(Ramp(10, 0, 1), 110.0, 1.0);
  const SpectrumData below = Spectrum(Ramp(10, 0, 1), 90.0, 1.0);
  EXPECT_EQ(ErrorOf([&] { Subtract(self, above); }),
            "TSpectrumDatasetImpl::Subtract: spectra must have an area of overlap");
  EXPECT_EQ(ErrorOf([&] { Subtract(self, below); }),
            "TSpectrumDatasetImpl::Subtract: spectra must have an area of overlap");
  EXPECT_EQ(ErrorOf([&] { Add(self, above); }), "TSpectrumDatasetImpl::Add: spectra must have an area of overlap");
}

// The results must be clamped to the 32-bit range: maxCount - 1 + 10 stays at maxCount instead of
// wrapping to a negative count. Subtracting the lowest count from the highest exceeds the range by
// even more and is clamped as well.
TEST(AddAndSubtract, SaturateAtTheCountLimits) {
  const SpectrumData high = Spectrum({maxCount, maxCount - 1, 5}, 100.0, 1.0);
  const SpectrumData low = Spectrum({minCount, minCount + 1, 5}, 100.0, 1.0);
  const SpectrumData ten = Spectrum({10, 10, 10}, 100.0, 1.0);
  EXPECT_THAT(Add(high, ten).Counts, ElementsAre(maxCount, maxCount, 15));
  EXPECT_THAT(Subtract(low, ten).Counts, ElementsAre(minCount, minCount, -5));
  EXPECT_THAT(Subtract(high, low).Counts, ElementsAre(maxCount, maxCount, 0));
}

// The constant is taken from the stored counts, not the displayed ones: 10 becomes 5 although
// YScale is 2. The last point would fall three below the lowest count and is held there.
TEST(BckgSubtract, TakesTheConstantFromEveryCount) {
  SpectrumData spectrum = Spectrum({10, 0, -5, minCount + 2}, 100.0, 1.0, "s");
  spectrum.YScale = 2.0;
  const SpectrumData result = BckgSubtract(spectrum, 5);
  EXPECT_THAT(result.Counts, ElementsAre(5, -5, -10, minCount));
  EXPECT_EQ(result.History, "BackgroundSubtractOf(s, 5)");
  EXPECT_EQ(result.YScale, 2.0) << "the copy keeps the source's other values";
  EXPECT_EQ(BckgSubtract(spectrum, -7).History, "BackgroundSubtractOf(s, -7)");
}

// 3 * 0.5 + 0.5 gives 2, but -3 * 0.5 + 0.5 gives -1, so halves round upward for either sign. The
// history shows the factor truncated to an integer, which turns 0.5 into 0 and -2.9 into -2.
TEST(Scale, RoundsByAddingOneHalfAndTruncating) {
  const SpectrumData spectrum = Spectrum({3, -3, 4, 1000000000}, 100.0, 1.0, "s");
  const SpectrumData half = Scale(spectrum, 0.5);
  EXPECT_THAT(half.Counts, ElementsAre(2, -1, 2, 500000000));
  EXPECT_EQ(half.History, "ScaleOf(s, 0)");
  EXPECT_EQ(Scale(spectrum, 2.9).History, "ScaleOf(s, 2)");
  EXPECT_EQ(Scale(spectrum, -2.9).History, "ScaleOf(s, -2)");
  EXPECT_EQ(Scale(spectrum, 10.0).Counts[3], maxCount);
}

TEST(ResampleSpectrum, OntoItsOwnGridDropsTheTopPoint) {
  // The width of this grid in steps comes out just above 41 in floating point.
  const SpectrumData spectrum = Spectrum(Ramp(41, 300, -4), 284.3, 0.1, "r");
  const SpectrumData same = ResampleSpectrum(spectrum, 284.3, 0.1, true);
  ASSERT_EQ(same.Npts(), 40);
  EXPECT_EQ(same.History, "ResampledSpectrumOf(r)");
  // Index 0, the highest energy, is the point that is lost, so each remaining count moves down by
  // one index while its energy stays the same.
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(same.Counts[i], spectrum.Counts[i + 1]);
}

TEST(ResampleSpectrum, OntoTwiceTheStepHalvesThePointsAndDoublesTheCounts) {
  std::vector<std::int32_t> counts = {5, 9, 14, 30, 80, 200, 90, 40, 20, 12, 10, 9};
  const SpectrumData spectrum = Spectrum(counts, 50.0, 0.5);
  // The table runs from 50 to 55.5 eV, but the coarse grid ends at 54 with five points. On a knot
  // the spline returns the table's count, so the low end is exactly 9 * 2 = 18, the 2 being the
  // ratio of the steps.
  const SpectrumData coarse = ResampleSpectrum(spectrum, 50.0, 1.0, true);
  ASSERT_EQ(coarse.Npts(), 5);
  EXPECT_EQ(coarse.LowBe, 50.0);
  EXPECT_EQ(coarse.DBe, 1.0);
  // Point k of the coarse grid lies on the knot 2k above the low end.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(coarse.Counts[4 - k], 2 * counts[11 - 2 * k]);
}

// The natural cubic spline through a 40-point spectrum on 280..299.5 eV, evaluated
// on 280.3 + 0.7k and multiplied by 1.4, computed with SciPy by reference_values.py.
TEST(ResampleSpectrum, AgreesWithAReferenceSpline) {
  const std::vector<std::int32_t>& counts = referenceCounts;
  const double reference[] = {2522.597087, 2524.2,      2512.540641, 2483.094956, 2387.156263, 2548.475771,
                              2669.8,      2742.385335, 2475.499518, 2359.135067, 2335.177176, 2532.6,
                              3463.065142, 5172.604790, 7539.097151, 9022.602578, 8562.4,      6380.281760,
                              4231.856496, 2740.418827, 2141.563730, 1967.0,      1922.866299, 1889.841084,
                              1783.031485, 1855.356952, 1750.0,      1757.302443};
  // The factor 1.4 in the reference is the step ratio 0.7 / 0.5. The reference ascends in energy,
  // hence the index 27 - k, and adding 0.5 before truncating rounds it as the counts are rounded:
  // 2522.597 gives 2523.
  const SpectrumData resampled = ResampleSpectrum(Spectrum(counts, 280.0, 0.5), 280.3, 0.7, true);
  ASSERT_EQ(resampled.Npts(), 28);
  for (std::size_t k = 0; k < 28; ++k)
    EXPECT_EQ(resampled.Counts[27 - k], static_cast<std::int32_t>(reference[k] + 0.5)) << k;
}

// A grid of knots and the grid resampled onto it.
struct ResampleCase {
  const char* name;
  int knots;
  // The first two numbers place the table's knots; start and newStep below place the grid that is
  // sampled from it.
  double low;
  double step;
  double start;
  double newStep;
};

class ResampleSpectrumGrids : public ::testing::TestWithParam<ResampleCase> {};

// Every count equals the spline of the table, bracketed by bisection, at its point, to the bit: between knots, on
// them, just below the first and on grids so fine that their knots lie a few units of the last place apart.
TEST_P(ResampleSpectrumGrids, EqualsTheSplineOfTheTableEvaluatedPointByPoint) {
  const ResampleCase& grid = GetParam();
  std::vector<std::int32_t> counts;
  // A slow sine plus a sawtooth of up to 100 counts makes neighbouring points differ unevenly, so
  // the spline bends in each interval and a wrongly chosen interval is likely to show in the
  // counts.
  for (int i = 0; i < grid.knots; ++i)
    counts.push_back(2000 + static_cast<std::int32_t>(1500.0 * std::sin(0.013 * i)) + (i * 37) % 101);
  const SpectrumData spectrum = Spectrum(counts, grid.low, grid.step);
  const SpectrumData resampled = ResampleSpectrum(spectrum, grid.start, grid.newStep, false);

  // The spline table needs ascending energies, so the counts are read from the back while tx
  // climbs from the low end.
  mathlib::Vector tx;
  mathlib::Vector ty;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    tx.push_back(grid.low + static_cast<std::int32_t>(i) * grid.step);
    ty.push_back(counts[counts.size() - 1 - i]);
  }
  const mathlib::Vector second = *mathlib::slope(tx, ty);
  const std::size_t n = resampled.Counts.size();
  // Guards against a result so short that the loop below would prove little or nothing.
  ASSERT_GT(n, 1000u);
  for (std::size_t k = 0; k < n; ++k) {
    // The point is computed from k afresh, not by adding the step repeatedly, because accumulated
    // rounding could change the interval or the last bits that this exact comparison depends on.
    const double x = grid.start + static_cast<double>(k) * grid.newStep;
    const double value = mathlib::spleval(x, tx, ty, second) * (grid.newStep / grid.step);
    // An assertion stops at the first differing point instead of reporting thousands.
    ASSERT_EQ(resampled.Counts[n - 1 - k], RoundToCount(value)) << k;
  }
}

// The grids differ in how target points meet the knots. In the finest one, doubles near 1000 are
// about 1.1e-13 apart, so a knot step of 3.1e-13 is under three representable values and rounding
// makes the spacing uneven.
INSTANTIATE_TEST_SUITE_P(Grids, ResampleSpectrumGrids,
                         ::testing::Values(ResampleCase{"Coarser", 3000, 281.37, 0.03, 281.37 + 0.011, 0.0731},
                                           ResampleCase{"ShiftedByAThird", 3000, 100.0, 0.05, 100.0 + 0.05 / 3.0, 0.05},
                                           ResampleCase{"EverySecondPointOnAKnot", 2000, 284.3, 0.2, 284.3, 0.1},
                                           ResampleCase{"FinerFromJustBelowTheFirstKnot", 1000, 532.1, 0.1,
                                                        532.1 - 1e-11, 0.0173},
                                           ResampleCase{"KnotsAFewUnitsOfTheLastPlaceApart", 3000, 1000.0, 3.1e-13,
                                                        1000.0 + 1e-13, 4.7e-13}),
                         [](const ::testing::TestParamInfo<ResampleCase>& info) { return info.param.name; });

// Some 9 eV at 4e-9 eV per point is about 2.25e9 points, above the 2147483647 that a 32-bit signed
// count holds.
TEST(ResampleSpectrum, MorePointsThanASpectrumCountsAreRefused) {
  const SpectrumData spectrum = Spectrum(Ramp(10, 100, 10), 100.0, 1.0);
  EXPECT_EQ(ErrorOf([&] { ResampleSpectrum(spectrum, 100.0, 4e-9, false); }),
            "Error interpolating spectrum: Insufficent dynamic memory available");
}

// With the flag set, both shifts count and the grid may start at 100 + 1 + 2 = 103; without it
// only BEShift does, giving 101. A shift that was applied is zeroed in the result, and one that
// was not, here XShift, is carried over. YOffset is also carried over and not added: the last
// count is 190, not 194.
TEST(ResampleSpectrum, ShiftsDecideWhereTheGridStarts) {
  SpectrumData spectrum = Spectrum(Ramp(10, 100, 10), 100.0, 1.0);
  spectrum.BEShift = 1.0;
  spectrum.XShift = 2.0;
  spectrum.YOffset = 4.0;

  const SpectrumData withX = ResampleSpectrum(spectrum, 103.0, 1.0, true);
  EXPECT_EQ(withX.Npts(), 9);
  EXPECT_EQ(withX.Counts.back(), 190);
  EXPECT_EQ(withX.BEShift, 0.0);
  EXPECT_EQ(withX.XShift, 0.0);
  EXPECT_EQ(withX.YOffset, 4.0);

  const SpectrumData withoutX = ResampleSpectrum(spectrum, 101.0, 1.0, false);
  EXPECT_EQ(withoutX.Npts(), 9);
  EXPECT_EQ(withoutX.Counts.back(), 190);
  EXPECT_EQ(withoutX.BEShift, 0.0);
  EXPECT_EQ(withoutX.XShift, 2.0);
}

TEST(ResampleSpectrum, RefusesGridsOutsideTheSpectrum) {
  const SpectrumData spectrum = Spectrum(Ramp(10, 0, 1), 100.0, 1.0);
  const std::string overlap = "TSpectrumDatasetImpl::ResampleSpectrum -- spectra must overlap";
  EXPECT_EQ(ErrorOf([&] { ResampleSpectrum(spectrum, 99.9, 1.0, true); }), overlap);
  // From 108 only a single point would remain, which counts as no overlap; from 107.5 the two
  // points 107.5 and 108.5 remain.
  EXPECT_EQ(ErrorOf([&] { ResampleSpectrum(spectrum, 108.0, 1.0, true); }), overlap) << "one point only";
  EXPECT_EQ(ResampleSpectrum(spectrum, 107.5, 1.0, true).Npts(), 2);
  EXPECT_THROW(ResampleSpectrum(spectrum, 100.0, 0.0, true), SpectrelArgumentError);
  EXPECT_THROW(ResampleSpectrum(spectrum, 100.0, -1.0, true), SpectrelArgumentError);
}

// The counts are the cubes of the stored energies, 10 to 29 eV, which a cubic interpolation
// reproduces. Shifts are removed before the lookup: 16 is read at 15, and 17 with XShift included
// at 17 - 1.5 = 15.5.
TEST(CountsAtBe, GridPointsExactlyAndInterpolatesBetween) {
  std::vector<std::int32_t> cubic(20);
  for (std::size_t i = 0; i < 20; ++i) {
    const double be = 10.0 + (19 - static_cast<double>(i));
    cubic[i] = static_cast<std::int32_t>(be * be * be);
  }
  SpectrumData spectrum = Spectrum(cubic, 10.0, 1.0);
  spectrum.BEShift = 1.0;
  spectrum.XShift = 0.5;
  EXPECT_EQ(CountsAtBe(spectrum, 16.0, false), 15.0 * 15 * 15);
  EXPECT_NEAR(CountsAtBe(spectrum, 16.5, false), 15.5 * 15.5 * 15.5, 1e-6);
  EXPECT_NEAR(CountsAtBe(spectrum, 17.0, true), 15.5 * 15.5 * 15.5, 1e-6);
  EXPECT_NEAR(CountsAtBe(spectrum, 11.6, false), 10.6 * 10.6 * 10.6, 1e-6) << "near the low end";
  // Without XShift the valid energies are 11 to 30, so 9.4 and 30.6 miss on either side and are
  // errors, not extrapolations.
  EXPECT_EQ(ErrorOf([&] { CountsAtBe(spectrum, 9.4, false); }), "CountsAtBe: range error");
  EXPECT_EQ(ErrorOf([&] { CountsAtBe(spectrum, 30.6, false); }), "CountsAtBe: range error");
}

class AlignSpectrumTest : public ::testing::Test {
 protected:
  // Both on 100..109 eV at 1 eV.
  SpectrumData reference = Spectrum(Ramp(10, 500, -20), 100.0, 1.0);
  // The reference's 500 - 20i equals 10 * ((40 - 2i) + 10), so scale 10 and offset 10 map these
  // counts onto it at every point.
  SpectrumData toChange = Spectrum(Ramp(10, 40, -2), 100.0, 1.0);
};

// The transform already set on the spectrum must not enter the result: the expected scale is 10
// for raw counts, not 10 / 7. Indices 7 and 2 are the points at 102 and 107 eV, and the offset is
// added before scaling.
TEST_F(AlignSpectrumTest, ScalesAndOffsetsToMatchAtBothEnergies) {
  toChange.YScale = 7.0;
  toChange.YOffset = 3.0;
  const DisplayTransform transform = AlignSpectrum(reference, 102.0, 107.0, toChange);
  for (std::int64_t index : {7, 2}) {
    const double s = toChange.Counts[static_cast<std::size_t>(index)];
    EXPECT_NEAR((s + transform.YOffset) * transform.YScale, reference.Counts[static_cast<std::size_t>(index)], 1e-9);
  }
  EXPECT_NEAR(transform.YScale, 10.0, 1e-12);
}

// Two flat spectra do not determine both scale and offset. The scale alone is used where it can
// work, 300 / 60 = 5; from zero counts no factor reaches 300, so the offset does it with scale 1.
TEST_F(AlignSpectrumTest, FlatSpectraScaleOrOffset) {
  reference.Counts.assign(10, 300);
  toChange.Counts.assign(10, 60);
  const DisplayTransform scaled = AlignSpectrum(reference, 102.0, 107.0, toChange);
  EXPECT_EQ(scaled.YScale, 5.0);
  EXPECT_EQ(scaled.YOffset, 0.0);

  toChange.Counts.assign(10, 0);
  const DisplayTransform offset = AlignSpectrum(reference, 102.0, 107.0, toChange);
  EXPECT_EQ(offset.YScale, 1.0);
  EXPECT_EQ(offset.YOffset, 300.0);
}

TEST_F(AlignSpectrumTest, ShiftsSelectTheComparedPoints) {
  reference.BEShift = 1.0;
  toChange.BEShift = -1.0;
  toChange.XShift = 3.0;
  // 103 eV is 102 on the reference's stored grid, index 7, but 101 on the other's, whose shifts
  // add up to +2, hence index 8.
  const DisplayTransform transform = AlignSpectrum(reference, 103.0, 108.0, toChange);
  // reference index 7 and 2 against toChange index 8 and 3.
  EXPECT_NEAR((toChange.Counts[8] + transform.YOffset) * transform.YScale, reference.Counts[7], 1e-9);
  EXPECT_NEAR((toChange.Counts[3] + transform.YOffset) * transform.YScale, reference.Counts[2], 1e-9);
}

// A flat reference against counts of 26 and 36 would need a scale of zero, which would flatten the
// spectrum, so it is refused.
TEST_F(AlignSpectrumTest, Refusals) {
  reference.Counts.assign(10, 300);
  EXPECT_EQ(ErrorOf([&] { AlignSpectrum(reference, 102.0, 107.0, toChange); }),
            "AlignSpectrum error: Cannot align when spectra already match at one but not the other point");

  toChange.DBe = 1.01;
  EXPECT_EQ(ErrorOf([&] { AlignSpectrum(reference, 102.0, 107.0, toChange); }),
            "AlignSpectrum error: Spectra have different stepsizes. Resample one of them first");

  toChange.DBe = 1.0005;
  toChange.XShift = 5.0;
  // An XShift of 5 makes the second spectrum start at 105, so 102 is outside it; in the next call
  // 110 is above the reference's top of 109.
  EXPECT_THROW(AlignSpectrum(reference, 102.0, 107.0, toChange), SpectrelArgumentError);
  EXPECT_THROW(AlignSpectrum(reference, 106.0, 110.0, toChange), SpectrelArgumentError);
}

// BEShift is set but must have no effect: 205 eV is read at index 211 - 205 = 6. Unlike
// CountsAtBe, energies outside the grid and spectra too short for a cubic give 0 instead of an
// error, so a caller can't tell these cases from a real zero.
TEST(Counts, InterpolatesInKineticEnergyInsideTheGrid) {
  std::vector<std::int32_t> counts(12);
  for (std::size_t i = 0; i < 12; ++i) counts[i] = static_cast<std::int32_t>(100 + 3 * i * i);
  SpectrumData spectrum = Spectrum(counts, 200.0, 1.0);
  spectrum.BEShift = 50.0;
  EXPECT_EQ(Counts(spectrum, 205.0, 1486.6), counts[6]);
  // counts are quadratic in the index, so the cubic through them is exact.
  EXPECT_NEAR(Counts(spectrum, 205.5, 1486.6), 100 + 3 * 5.5 * 5.5, 1e-6);
  // Kinetic energy is a constant minus binding energy, so changing that constant, even to give
  // negative values, leaves the interpolated count unchanged.
  EXPECT_NEAR(Counts(spectrum, 205.5, 100.0), 100 + 3 * 5.5 * 5.5, 1e-6) << "reference below the grid";
  EXPECT_EQ(Counts(spectrum, 199.0, 1486.6), 0.0);
  EXPECT_EQ(Counts(spectrum, 212.0, 1486.6), 0.0);
  EXPECT_EQ(Counts(spectrum, 211.0, 1486.6), counts[0]);
  EXPECT_EQ(Counts(Spectrum({1, 2, 3}, 200.0, 1.0), 201.0, 1486.6), 0.0) << "too few points";
}

}  // namespace

/*
 * Checks the two kinds of smoothing behind Smooth: a triangular weighted mean and a Savitzky-Golay
 * filter of order 4. For the second, GenerateSVG_Vector supplies the weights, and PowerSum is
 * tested as a helper in its own right. Both kinds let the centre value stand in for neighbours
 * beyond the ends. Expected counts are whole numbers, so the tests also fix how fractions,
 * negative values and overflow come out.
 */
#include "spectrelcore/Smoothing.h"

#include "ErrorText.h"
#include "ReferenceSpectrum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace spectrel;
using ::testing::Each;
using ::testing::ElementsAre;

constexpr std::int32_t maxCount = std::numeric_limits<std::int32_t>::max();

// The three energy values differ from one another, so a lost or swapped field shows in the result.
SpectrumData Spectrum(std::vector<std::int32_t> counts) {
  SpectrumData spectrum;
  spectrum.Counts = std::move(counts);
  spectrum.LowBe = 100.0;
  spectrum.DBe = 0.5;
  spectrum.BEShift = 2.0;
  spectrum.History = "h";
  return spectrum;
}

// Weights fall by one per step from the centre and sum to (halfWidth + 1) squared: 1, 2, 1 over 4,
// or 1, 2, 3, 2, 1 over 9. At the left end of {4, 0, 0} the missing neighbour counts as 4, giving
// (4 + 8 + 0) / 4 = 3. Negative results come out one higher than the exact mean, so -3 gives -2
// even at half-width 0.
TEST(TriangularSmooth, WeighsNeighboursByDistance) {
  const struct {
    std::vector<std::int32_t> counts;
    std::int32_t halfWidth;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {{0, 0, 4, 0, 0}, 1, {0, 1, 2, 1, 0}},
      {{4, 0, 0}, 1, {3, 1, 0}},
      {{0, 0, 0, 9, 0, 0, 0}, 2, {0, 1, 2, 3, 2, 1, 0}},
      {{5, 0, -3, 7}, 0, {5, 0, -2, 7}},
      {{-4, -4, -4}, 1, {-3, -3, -3}},
  };
  for (const auto& c : cases) {
    const SpectrumData smoothed = Smooth(Spectrum(c.counts), SmthNormal, c.halfWidth);
    EXPECT_EQ(smoothed.Counts, c.expected) << "half-width " << c.halfWidth;
  }
}

TEST(TriangularSmooth, KeepsTheSourcesOtherValuesAndWritesItsHistory) {
  const SpectrumData smoothed = Smooth(Spectrum({1, 2, 3}), SmthNormal, 1);
  EXPECT_EQ(smoothed.History, "Smoothed(h, 1 point)");
  EXPECT_EQ(Smooth(Spectrum({1, 2, 3}), SmthNormal, 0).History, "Smoothed(h, 0 point)");
  EXPECT_EQ(smoothed.LowBe, 100.0);
  EXPECT_EQ(smoothed.DBe, 0.5);
  EXPECT_EQ(smoothed.BEShift, 2.0);
}

TEST(TriangularSmooth, HighCountsDoNotOverflowTheSums) {
  const std::vector<std::int32_t> high(6, 2000000000);
  EXPECT_THAT(Smooth(Spectrum(high), SmthNormal, 3).Counts, Each(2000000000));
  const std::vector<std::int32_t> highest(3, maxCount);
  // The weights sum to 70001 squared, about 4.9e9; times the largest count that is about 1.05e19,
  // beyond a signed 64-bit integer.
  EXPECT_THAT(Smooth(Spectrum(highest), SmthNormal, 70000).Counts, Each(maxCount));
  const std::vector<std::int32_t> lowest(3, std::numeric_limits<std::int32_t>::min());
  EXPECT_THAT(Smooth(Spectrum(lowest), SmthNormal, 70000).Counts, Each(std::numeric_limits<std::int32_t>::min() + 1));
}

TEST(GenerateSVG_Vector, NinePointQuarticWeights) {
  const std::vector<double> weights = GenerateSVG_Vector(4, 4);
  // Numerators over the common divisor 429, which is also their sum, so a constant passes through
  // unchanged apart from rounding.
  const double expected[] = {15, -55, 30, 135, 179, 135, 30, -55, 15};
  ASSERT_EQ(weights.size(), 9u);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(weights[k] * 429.0, expected[k], 1e-9) << k;
}

TEST(GenerateSVG_Vector, WeightsSumToOneForWideWindows) {
  // Arguments are the half-width and the order, so m gives 2m + 1 weights. First and last must
  // match because the window is symmetric.
  for (std::int32_t m : {5, 12, 50}) {
    const std::vector<double> weights = GenerateSVG_Vector(m, 4);
    ASSERT_EQ(weights.size(), static_cast<std::size_t>(2 * m + 1));
    double sum = 0.0;
    for (double weight : weights) sum += weight;
    EXPECT_NEAR(sum, 1.0, 1e-9) << m;
    EXPECT_NEAR(weights.front(), weights.back(), 1e-9) << m;
  }
}

TEST(GenerateSVG_Vector, RefusesWindowsSmallerThanTheOrder) {
  // The half-width itself must reach the order: 3 is refused for order 4 although its window has
  // seven points. An order of 1 is refused too.
  EXPECT_EQ(ErrorOf([] { GenerateSVG_Vector(3, 4); }), "GenerateSVG_Vector: invalid arguments");
  EXPECT_EQ(ErrorOf([] { GenerateSVG_Vector(4, 1); }), "GenerateSVG_Vector: invalid arguments");
}

// Sums k to the given power for k from -m to m. Odd powers cancel, power 0 counts the 9 points,
// and PowerSum(2, 4) is 2 * (1 + 16) = 34.
TEST(PowerSum, SumsPowersOverTheWindow) {
  EXPECT_EQ(PowerSum(4, 0), 9.0);
  EXPECT_EQ(PowerSum(4, 1), 0.0);
  EXPECT_EQ(PowerSum(4, 2), 60.0);
  EXPECT_EQ(PowerSum(4, 3), 0.0);
  EXPECT_EQ(PowerSum(2, 4), 34.0);
}

TEST(SavitzkyGolay, ConstantStaysConstantUpToTruncation) {
  const SpectrumData smoothed = Smooth(Spectrum(std::vector<std::int32_t>(30, 1000)), SmthSavitskyGolay, 4);
  // The weights may sum to slightly less than one in floating point, and cutting off the fraction
  // then turns 1000 into 999.
  for (std::int32_t count : smoothed.Counts) EXPECT_TRUE(count == 1000 || count == 999) << count;
  // The 4 in "4 pt interval" is the half-width; the window itself spans nine points.
  EXPECT_EQ(smoothed.History, "PolynomialSmoothed(h, 4 pt interval, 4 order)");
  EXPECT_EQ(smoothed.BEShift, 2.0);
}

// 9-point quartic smoothing of a 40-point spectrum at the centres whose window
// lies inside it, computed with SciPy by reference_values.py.
TEST(SavitzkyGolay, AgreesWithAReferenceFilterInsideTheSpectrum) {
  const std::vector<std::int32_t>& counts = referenceCounts;
  const double reference[] = {1300.081585, 1306.016317, 1318.414918, 1362.855478, 1379.403263, 1403.041958, 1469.967366,
                              1654.305361, 2089.738928, 2819.993007, 3876.769231, 5079.221445, 6067.456876, 6489.843823,
                              6122.818182, 5149.198135, 3973.405594, 2916.279720, 2219.207459, 1829.757576, 1667.580420,
                              1652.407925, 1681.307692, 1771.221445, 1882.407925, 1942.552448, 1937.326340, 1842.505828,
                              1759.102564, 1729.958042, 1739.617716, 1785.389277};
  const SpectrumData smoothed = Smooth(Spectrum(counts), SmthSavitskyGolay, 4);
  // Entry k belongs to centre k + 4, the first whose window fits, which leaves 32 of the 40
  // points. The cast cuts the fraction as the filter does, so 1362.855 is expected as 1362.
  for (std::size_t k = 0; k < std::size(reference); ++k)
    EXPECT_EQ(smoothed.Counts[k + 4], static_cast<std::int32_t>(reference[k])) << k;
}

TEST(SavitzkyGolay, EndsUseTheCentreForMissingNeighbours) {
  // At index 0 the four missing neighbours take the centre value 100.
  const SpectrumData smoothed = Smooth(Spectrum({100, 0, 0, 0, 0, 0, 0, 0, 0, 0}), SmthSavitskyGolay, 4);
  // The centre weight 179 and the four weights on the missing side apply to 100, and the zeros on
  // the right add nothing: 304 * 100 / 429 = 70.86, stored as 70.
  const double expected = (179.0 + 135.0 + 30.0 - 55.0 + 15.0) * 100.0 / 429.0;
  EXPECT_EQ(smoothed.Counts[0], static_cast<std::int32_t>(expected));
}

TEST(SavitzkyGolay, OvershootSaturatesAtTheCountLimit) {
  std::vector<std::int32_t> step(6, 0);
  step.resize(14, maxCount);
  const SpectrumData smoothed = Smooth(Spectrum(step), SmthSavitskyGolay, 4);
  // Only the outer weights -55 and 15 meet the step here, giving -40 / 429 of the maximum.
  // Undershoot stays negative and is not raised to zero.
  EXPECT_EQ(smoothed.Counts[3], -200231575);
  // The three zeros in this window carry weights summing to -10, so the rest sum to 439 / 429 and
  // the result must be held at the limit. At index 9 just one zero, with weight 15, remains, and
  // 414 / 429 fits again.
  EXPECT_EQ(smoothed.Counts[7], maxCount);
  EXPECT_EQ(smoothed.Counts[8], maxCount);
  EXPECT_EQ(smoothed.Counts[9], 2072396806);
}

TEST(SavitzkyGolay, HalfWidthsBelowFourAreRefusedByTheCoefficientGenerator) {
  const std::string message = "GenerateSVG_Vector: invalid arguments";
  // Half-width 0 is accepted by the triangular kind, so this limit belongs to the polynomial kind
  // alone.
  for (std::int32_t halfWidth : {0, 1, 2, 3})
    EXPECT_EQ(ErrorOf([&] { Smooth(Spectrum({1, 2, 3}), SmthSavitskyGolay, halfWidth); }), message) << halfWidth;
}

TEST(Smooth, RefusesUnknownTypesAndNegativeWidths) {
  EXPECT_THROW(Smooth(Spectrum({1, 2, 3}), 2, 1), SpectrelArgumentError);
  EXPECT_THROW(Smooth(Spectrum({1, 2, 3}), -1, 1), SpectrelArgumentError);
  EXPECT_THROW(Smooth(Spectrum({1, 2, 3}), SmthNormal, -1), SpectrelArgumentError);
}

}  // namespace

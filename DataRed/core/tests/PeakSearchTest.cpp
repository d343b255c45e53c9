/*
 * Runs TPeakSearch over synthetic spectra whose peak positions, heights and widths are known, and
 * compares the reported descriptors with them. Spectrum makes the counts and SearchAll runs one
 * search over the widest range that these tests use. The search coefficients are shared by the
 * whole process, so the fixture restores the defaults around each test. Index 0 is the highest
 * binding energy, which makes HighIndex the smaller index of a peak's two edges.
 */
#include "spectrelcore/PeakSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kLowBe = 280.0;
constexpr double kDBe = 0.1;
constexpr int kNpts = 301;
// Energy of index 0: 280 + 300 * 0.1 = 310 eV. Index i lies at kBe0 - i * kDBe, so index 150 is at
// 295 eV.
constexpr double kBe0 = kLowBe + (kNpts - 1) * kDBe;

struct Gaussian {
  double index;  // peak position in dataset indices
  double height;
  double sigma;  // points
};

// Counts in dataset order: a straight background plus Gaussians, optionally with Poisson noise.
std::vector<std::int32_t> Spectrum(const std::vector<Gaussian>& peaks, double level = 100.0, double slope = 0.0,
                                   unsigned noiseSeed = 0) {
  // Seed 0 means no noise. A fixed seed repeats the same counts within one build, but the standard
  // leaves the Poisson algorithm open, so another library may draw different ones.
  std::mt19937 random(noiseSeed);
  std::vector<std::int32_t> counts(kNpts);
  for (int i = 0; i < kNpts; ++i) {
    double y = level + slope * i;
    for (const Gaussian& g : peaks) y += g.height * std::exp(-0.5 * std::pow((i - g.index) / g.sigma, 2));
    if (noiseSeed != 0) y = std::poisson_distribution<int>(y)(random);
    counts[i] = static_cast<std::int32_t>(std::lround(y));
  }
  return counts;
}

std::vector<TPeakSearch::PeakDescriptor> SearchAll(const std::vector<std::int32_t>& counts, int resolution,
                                                   bool multiplets) {
  TPeakSearch search(counts, kLowBe, kDBe, resolution);
  // Seven points stay free at each end: the range runs from index 7 to 293 of 0 to 300.
  const int found = search.Search(7, kNpts - 14, multiplets);
  EXPECT_EQ(found, static_cast<int>(search.Results().size()));
  return search.Results();
}

// Restoring before and after keeps a coefficient changed in one test from reaching the next, even
// when that test fails.
class PeakSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { RestorePeakSearchDefaults(); }
  void TearDown() override { RestorePeakSearchDefaults(); }
};

}  // namespace

TEST_F(PeakSearchTest, CoefficientsAreSharedSinglePrecisionValues) {
  PeakSearchCoefficients& coeffs = PeakSearchCoeffs();
  // This is 1.3 rounded to single precision; a coefficient held as a double would compare unequal.
  EXPECT_EQ(static_cast<double>(coeffs.IncCoeff), 1.2999999523162842);
  EXPECT_FLOAT_EQ(coeffs.EdgeCoeff, 3.0f);
  EXPECT_FLOAT_EQ(coeffs.MultipletDeltaChCoeff, 2.5f);
  EXPECT_FLOAT_EQ(coeffs.SdCoeff, 21.166f);
  coeffs.EdgeCoeff = 7.0f;
  EXPECT_FLOAT_EQ(PeakSearchCoeffs().EdgeCoeff, 7.0f);
  RestorePeakSearchDefaults();
  EXPECT_FLOAT_EQ(PeakSearchCoeffs().EdgeCoeff, 3.0f);
}

TEST_F(PeakSearchTest, RangeWithoutRoomForTheFilterIsRefused) {
  const auto counts = Spectrum({{20.0, 3000.0, 2.0}});
  TPeakSearch search(std::span<const std::int32_t>(counts).first(40), kLowBe, kDBe, 0);
  struct Case {
    int start;
    int count;
    bool runs;
  };
  // With 40 points, a range must start at 7 or later, hold at least 5 points and leave 7 after it.
  // Start 7 with count 26 ends at index 32 and leaves 33 to 39; count 27 leaves only six and is
  // refused with a negative result.
  const Case cases[] = {{6, 10, false}, {7, 4, false}, {7, 5, true}, {7, 26, true}, {7, 27, false}, {20, 14, false}};
  for (const Case& c : cases)
    EXPECT_EQ(search.Search(c.start, c.count, false) >= 0, c.runs) << c.start << "+" << c.count;
}

TEST_F(PeakSearchTest, FlatOrStraightSpectrumHasNoPeaks) {
  EXPECT_TRUE(SearchAll(Spectrum({}, 100.0), 0, true).empty());
  EXPECT_TRUE(SearchAll(Spectrum({}, 100.0, 5.0), 0, true).empty());
  EXPECT_TRUE(SearchAll(Spectrum({}, 5000.0, -12.0), 0, true).empty());
}

TEST_F(PeakSearchTest, SingleGaussianIsMeasured) {
  const double sigma = 3.0;
  const auto results = SearchAll(Spectrum({{150.0, 5000.0, sigma}}), 0, true);
  ASSERT_EQ(results.size(), 1u);
  const auto& peak = results[0];
  EXPECT_EQ(peak.IndexofMaximum, 150);
  EXPECT_NEAR(peak.Mean, kBe0 - 150 * kDBe, 1e-6);
  EXPECT_LT(peak.HighIndex, peak.IndexofMaximum);
  EXPECT_LT(peak.IndexofMaximum, peak.LowIndex);
  // A peak that is not a multiplet has no separate middle, so MidIndex falls on the high-energy
  // edge.
  EXPECT_EQ(peak.MidIndex, peak.HighIndex);
  EXPECT_EQ(peak.BackgroundType, 0);
  EXPECT_FALSE(peak.IsMultiplet);
  EXPECT_NEAR(peak.Height, 5000.0, 100.0);
  // A Gaussian's full width at half maximum is 2.3548 sigma; sigma is in points, so kDBe turns it
  // into eV, about 0.706 here.
  EXPECT_NEAR(peak.Fwhm, 2.3548 * sigma * kDBe, 0.1);
  // The area is in counts summed over channels, not counts times eV: about 37600 here, with 3 %
  // allowed.
  EXPECT_NEAR(peak.Area, 5000.0 * sigma * std::sqrt(2.0 * M_PI), 0.03 * 5000.0 * sigma * std::sqrt(2.0 * M_PI));
  // The background is summed over the points from edge to edge, both included, hence the + 1.
  EXPECT_NEAR(peak.Background, 100.0 * (peak.LowIndex - peak.HighIndex + 1), 10.0);
}

TEST_F(PeakSearchTest, PeakNoWiderThanTheResolutionAllowsIsRejected) {
  const auto counts = Spectrum({{150.0, 50000.0, 2.5}});
  const auto found = SearchAll(counts, 0, false);
  ASSERT_EQ(found.size(), 1u);
  // Resolution r rejects edge-to-edge extents up to r / 2 + 1 eV.
  const double extent = (found[0].LowIndex - found[0].HighIndex) * kDBe;
  // Finds the largest whole r with r / 2 + 1 still below the extent. For an extent of 2.2 eV, 2 *
  // 1.2 = 2.4 gives 3 - 1 = 2: resolution 2 rejects up to 2 eV and keeps the peak, while 3 rejects
  // up to 2.5 eV.
  const int widest = static_cast<int>(std::ceil(2.0 * (extent - 1.0))) - 1;
  ASSERT_GE(widest, 1);
  EXPECT_EQ(SearchAll(counts, widest, false).size(), 1u);
  EXPECT_TRUE(SearchAll(counts, widest + 1, false).empty());
  EXPECT_TRUE(SearchAll(counts, widest + 10, false).empty());
}

TEST_F(PeakSearchTest, CloseSecondPeakIsFlaggedAsMultiplet) {
  const auto counts = Spectrum({{150.0, 5000.0, 3.0}, {163.0, 3000.0, 3.0}});
  const auto withMultiplets = SearchAll(counts, 0, true);
  // Both peaks come back as one result that has its maximum at the higher peak and its low-energy
  // edge beyond the second.
  ASSERT_EQ(withMultiplets.size(), 1u);
  EXPECT_TRUE(withMultiplets[0].IsMultiplet);
  EXPECT_EQ(withMultiplets[0].IndexofMaximum, 150);
  EXPECT_GT(withMultiplets[0].LowIndex, 163);

  // How many results appear without multiplets is left open; only the flag is fixed.
  const auto without = SearchAll(counts, 0, false);
  ASSERT_FALSE(without.empty());
  for (const auto& peak : without) EXPECT_FALSE(peak.IsMultiplet);
}

TEST_F(PeakSearchTest, NoisySpectrumGivesItsPeaksTheSameWayEveryTime) {
  const auto counts = Spectrum({{60.0, 4000.0, 4.0}, {150.0, 2500.0, 4.0}, {240.0, 6000.0, 5.0}}, 300.0, 1.0, 7);
  const auto first = SearchAll(counts, 0, true);
  ASSERT_EQ(first.size(), 3u);
  const double expected[] = {60.0, 150.0, 240.0};
  // The tolerance of 0.1 eV is one channel.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(first[i].Mean, kBe0 - expected[i] * kDBe, 0.1);

  const auto second = SearchAll(counts, 0, true);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Exact equality is intended, since the same counts must take the same path through the
    // arithmetic.
    EXPECT_EQ(second[i].Mean, first[i].Mean);
    EXPECT_EQ(second[i].Fwhm, first[i].Fwhm);
    EXPECT_EQ(second[i].Area, first[i].Area);
    EXPECT_EQ(second[i].HighIndex, first[i].HighIndex);
    EXPECT_EQ(second[i].LowIndex, first[i].LowIndex);
  }
}

TEST_F(PeakSearchTest, HigherEdgeCoefficientGivesNarrowerIntervals) {
  const auto counts = Spectrum({{150.0, 5000.0, 3.0}}, 100.0, 0.0, 3);
  const auto wide = SearchAll(counts, 0, false);
  // Raised from the default of 3. Only this differs between the two searches, so the narrower
  // interval is its effect.
  PeakSearchCoeffs().EdgeCoeff = 30.0f;
  const auto narrow = SearchAll(counts, 0, false);
  ASSERT_EQ(wide.size(), 1u);
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_LT(narrow[0].LowIndex - narrow[0].HighIndex, wide[0].LowIndex - wide[0].HighIndex);
}

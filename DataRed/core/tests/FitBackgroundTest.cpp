// The fit region's own background: the eight Shirley passes where they give a background, a bounded one where
// they do not, a refusal where neither does; and fits that reach the lowest minimum from the standard start.
#include "TruthMinimum.h"
#include "spectrelcore/AnnealedSimplex.h"
#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/FitSpectra.h"
#include "spectrelcoretesting/SyntheticRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The Shirley background as the fit region's passes are written: end counts A (highest energy) and B, eight passes
// integrating count - background by trapezoids from the high-energy end.
struct ShirleyPasses {
  std::vector<double> background;
  double area = 0.0;

  explicit ShirleyPasses(const std::vector<std::int32_t>& counts) {
    const std::vector<double> c(counts.begin(), counts.end());
    const auto n = static_cast<std::int32_t>(c.size());
    const double a = c.back();
    const double b = c.front();
    background.assign(c.size(), a);
    area = (a - b) / 2.0;
    for (double count : c) area += count - a;
    for (int pass = 0; pass < 8; ++pass) {
      if (area == 0.0) area = 1.0;
      const double k = (a - b) / area;
      double e = area;
      double s = area;
      for (std::int32_t i = n - 1; i >= 0; --i) {
        const double v = std::min(b + std::max(0.0, k * e), a);
        s += background[i] - v;
        if (i > 0) e -= ((c[i] - background[i]) + (c[i - 1] - background[i - 1])) / 2.0;
        background[i] = v;
      }
      area = s;
    }
  }
};

TPeakList ListOf(const FitRegion& region) {
  return TPeakList(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()), region.step, 0, 0);
}

// The mean of the five counts at one end, and its Poisson noise.
struct EndLevel {
  double level;
  double noise;
};

EndLevel LevelAt(const std::vector<std::int32_t>& counts, bool highEnd) {
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) sum += counts[highEnd ? counts.size() - 1 - i : static_cast<std::size_t>(i)];
  return {sum / 5.0, std::sqrt(sum / 5.0)};
}

struct NamedRegion {
  const char* name;
  std::function<FitRequest()> request;
};

void PrintTo(const NamedRegion& region, std::ostream* out) { *out << region.name; }

class SoundShirleyTest : public ::testing::TestWithParam<NamedRegion> {};

// Where the passes give a background, the region keeps theirs to the last bit.
TEST_P(SoundShirleyTest, KeepsThePassesToTheLastBit) {
  const FitRegion region = GetParam().request().region;
  const ShirleyPasses passes(region.counts);
  const TPeakList list = ListOf(region);
  EXPECT_TRUE(list.BackgroundFault().empty()) << list.BackgroundFault();
  EXPECT_FALSE(list.BackgroundBounded());
  EXPECT_EQ(list.BackgroundArea(), passes.area);
  EXPECT_EQ(list.BackgroundValues(), passes.background);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, SoundShirleyTest,
    ::testing::Values(NamedRegion{"FivePeaks", [] { return syntheticregion::Region(5).request; }},
                      NamedRegion{"TwentyPeaks", [] { return benchspectra::TwentyPeaks().request; }},
                      NamedRegion{"FiftyPeaks", [] { return syntheticregion::CrowdedRegion(50, 1631, 2).request; }},
                      NamedRegion{"ModestTail",
                                  [] { return syntheticregion::SteepRegion(50, 1631, 1000.0, 1).request; }},
                      NamedRegion{"BroadMiddle", [] { return syntheticregion::BroadMiddleRegion().request; }}));

class DivergingShirleyTest : public ::testing::TestWithParam<unsigned> {};

// On a steep inelastic tail the passes end with an area below zero: the region takes the bounded background, which
// has a positive area, starts and ends at the counts' levels and never leaves the range between them.
TEST_P(DivergingShirleyTest, GivesWayToABoundedBackground) {
  const syntheticregion::SteepRegion steep(50, 1631, 6000.0, GetParam());
  const FitRegion& region = steep.request.region;
  ASSERT_LE(ShirleyPasses(region.counts).area, 0.0) << "the passes diverge here";
  const TPeakList list = ListOf(region);
  EXPECT_TRUE(list.BackgroundBounded());
  EXPECT_TRUE(list.BackgroundFault().empty()) << list.BackgroundFault();
  EXPECT_GT(list.BackgroundArea(), 0.0);
  const std::vector<double>& background = list.BackgroundValues();
  const EndLevel high = LevelAt(region.counts, true);
  const EndLevel low = LevelAt(region.counts, false);
  EXPECT_NEAR(background.back(), high.level, 3.0 * high.noise);
  EXPECT_NEAR(background.front(), low.level, 3.0 * low.noise);
  for (double value : background) {
    EXPECT_LE(value, high.level + 1.0);
    EXPECT_GE(value, low.level - 1.0);
  }
}

// The fit on it is done with that background: positive area, a residual that measures the misfit.
TEST_P(DivergingShirleyTest, FitsOnTheBoundedBackground) {
  PKFIT::ResetFitRandom();
  const syntheticregion::SteepRegion steep(50, 1631, 6000.0, GetParam());
  const FitReport report = RunPeakFit(steep.request);
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  EXPECT_GT(report.area, 0.0);
  EXPECT_GT(report.chiSquare, 0.0);
  EXPECT_TRUE(std::isfinite(report.chiSquare));
  const TPeakList list = ListOf(steep.request.region);
  EXPECT_EQ(report.background, list.BackgroundReversed()) << "the group keeps the background the fit used";
}

INSTANTIATE_TEST_SUITE_P(Seeds, DivergingShirleyTest, ::testing::Values(1u, 3u));

// Counts that sag between two equal ends: no Shirley background lies under them, bounded or not.
FitRequest ValleyRequest() {
  FitRequest request;
  for (int i = 0; i < 80; ++i)
    request.region.counts.push_back(2000 - static_cast<int>(600.0 * std::sin(i * M_PI / 79)));
  request.region.x0 = 280.0;
  request.region.step = 0.1;
  request.peaks.push_back(syntheticregion::StartingPeak(1, 284.0, 300.0, 1.2));
  return request;
}

TEST(BackgroundRefusalTest, AFitWithNoBackgroundUnderItsPeaksIsRefusedWithTheReason) {
  const FitRequest request = ValleyRequest();
  const TPeakList list = ListOf(request.region);
  EXPECT_LE(list.BackgroundArea(), 0.0);
  EXPECT_EQ(list.NormalisedResidual(), 0.0) << "no area to measure the misfit against";
  const FitReport report = RunPeakFit(request);
  EXPECT_EQ(report.outcome, FitOutcome::Refused);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(
      report.errors[0].rfind("The background could not be fitted under these peaks: its area is not positive (", 0), 0u)
      << report.errors[0];
  EXPECT_TRUE(report.peaks.empty());
}

TEST(BackgroundRefusalTest, AGivenBackgroundIsTheCallersChoice) {
  FitRequest request = ValleyRequest();
  request.region.background.assign(request.region.counts.size(), 1300);
  PKFIT::ResetFitRandom();
  const FitReport report = RunPeakFit(request);
  EXPECT_EQ(report.outcome, FitOutcome::Completed);
}

// A step at the high-energy end under small peaks: the passes' area is below zero, the bounded background's is not,
// and the residual measures the misfit against it.
TEST(BackgroundRefusalTest, AStepAtTheEndUnderSmallPeaksKeepsAResidual) {
  std::vector<std::int32_t> counts;
  for (int i = 0; i < 100; ++i) counts.push_back(i < 99 ? 100 : 5000);
  ASSERT_LE(ShirleyPasses(counts).area, 0.0);
  TPeakList list(counts, 280.0, 100, 0.1, 0, 0);
  list.AddPeak(std::make_unique<PKFIT::Peak>(284.0, 1.0, 300.0, 80.0, 0.0, 280.0, 0.1, 100, "Pk"));
  EXPECT_TRUE(list.BackgroundBounded());
  EXPECT_GT(list.BackgroundArea(), 0.0);
  EXPECT_GT(list.NormalisedResidual(), 0.0);
  EXPECT_TRUE(std::isfinite(list.NormalisedResidual()));
}

// Results of sound regions whose standard start reaches the minimum, as the fit gave them before its background
// was judged and before it restarted: the restarts find nothing lower there and leave every digit.
struct EarlierResult {
  const char* name;
  std::function<FitRequest()> request;
  double chiSquare;
  double area;
  double firstMean;
  double lastHeight;
};

void PrintTo(const EarlierResult& result, std::ostream* out) { *out << result.name; }

class EarlierResultTest : public ::testing::TestWithParam<EarlierResult> {};

TEST_P(EarlierResultTest, IsUnchangedToTheLastBit) {
  PKFIT::ResetFitRandom();
  const FitReport report = RunPeakFit(GetParam().request());
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  EXPECT_EQ(report.chiSquare, GetParam().chiSquare);
  EXPECT_EQ(report.area, GetParam().area);
  EXPECT_EQ(report.peaks.front().mean, GetParam().firstMean);
  EXPECT_EQ(report.peaks.back().height, GetParam().lastHeight);
}

INSTANTIATE_TEST_SUITE_P(
    SoundRegions, EarlierResultTest,
    ::testing::Values(
        EarlierResult{"TwoPeaks", [] { return syntheticregion::Region(2).request; }, 0x1.bcc441fd28a4ap+0,
                      0x1.74619a446641cp+15, 0x1.1cfd2d7860cccp+8, 0x1.5361d13816b83p+11},
        EarlierResult{"FivePeaks", [] { return syntheticregion::Region(5).request; }, 0x1.771c56c55dc7bp+0,
                      0x1.d1f38acbfe50cp+16, 0x1.1d005cf5318b6p+8, 0x1.0f55943136af9p+10},
        EarlierResult{"FiveFixedPeaks", [] { return benchspectra::FivePeaks().request; }, 0x1.c0e63897deeeap+0,
                      0x1.1f4d784befff9p+17, 0x1.220386acf158cp+8, 0x1.fda3e045b419ap+9},
        EarlierResult{"TwentyPeaks", [] { return syntheticregion::Region(20).request; }, 0x1.308b2237df666p+0,
                      0x1.09259280cf69p+19, 0x1.1cfedb598a233p+8, 0x1.5cd54f12e1be2p+11},
        EarlierResult{"FiftyPeaks", [] { return syntheticregion::CrowdedRegion(50, 1631, 2).request; },
                      0x1.331bf8c14e48ap+0, 0x1.b5a09d91e013cp+20, 0x1.1c7a69bc0dd78p+8, 0x1.0ca24a217d444p+11}));

// The broad middle peak between narrower ones: the schedule alone ends 15 % above the minimum, with the fourth peak
// a spike and the fifth broad; from its standard start the fit reaches the minimum least squares find from the
// truth (within 0.1 %), and gives the same digits each time.
TEST(LocalMinimumTest, TheStandardStartReachesTheMinimumOfTheTruth) {
  const syntheticregion::BroadMiddleRegion region;
  PKFIT::ResetFitRandom();
  const FitReport first = RunPeakFit(region.request);
  ASSERT_EQ(first.outcome, FitOutcome::Completed);
  const double minimum = truthminimum::FromTruth(region.request, region.truth);
  EXPECT_LE(truthminimum::OfResult(region.request, first), minimum * 1.001);

  const FitReport again = RunPeakFit(syntheticregion::BroadMiddleRegion().request);
  EXPECT_EQ(again.chiSquare, first.chiSquare);
  for (std::size_t i = 0; i < first.peaks.size(); ++i) EXPECT_EQ(again.peaks[i].width, first.peaks[i].width);
}

}  // namespace

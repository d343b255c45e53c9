/*
 * Runs complete peak fits on synthetic regions and compares the reports with the known truth, with
 * refits and with repeated runs. The fits draw on one random sequence shared by the process, so
 * most tests rewind it first; the crowded tests leave it where it stands, to show that a second
 * fit still gives the same digits. The repaint callback serves both as a probe of the residual and
 * as the way to stop a fit. The last tests feed regions with almost nothing to fit.
 */
#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/SyntheticRegion.h"
#include "spectrelcore/AnnealedSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using syntheticregion::RefitOf;
using syntheticregion::Region;

// Ten peaks from a rough start.
class FitConvergenceTest : public ::testing::Test {
 protected:
  void SetUp() override { PKFIT::ResetFitRandom(); }

  const Region region_{10};
};

// The first run only counts the callbacks. The random sequence is then rewound so that the second
// run takes the same path, which makes the callback before the last one a point it is sure to
// reach.
TEST_F(FitConvergenceTest, StopInTheSecondStageAbortsTheFit) {
  int events = 0;
  RunPeakFit(region_.request, [&](TPeakList&, bool&) { ++events; });
  PKFIT::ResetFitRandom();
  int seen = 0;
  double shown = 0.0;
  const FitReport stopped = RunPeakFit(region_.request, [&](TPeakList& list, bool& stop) {
    shown = list.NormalisedResidual();
    // Stop becomes true on one call alone. Since seen must still equal events - 1 afterwards, the
    // test also shows that no callback follows the stop.
    stop = ++seen == events - 1;
  });
  EXPECT_EQ(stopped.outcome, FitOutcome::Aborted);
  EXPECT_EQ(seen, events - 1);
  EXPECT_GT(shown, 0.0);
}

// Peaks 1.7 eV apart from a start 0.3 eV above each, with G/L and asymmetry fixed or free.
struct RoughStart {
  int peaks;
  bool shapesFree;
};

void PrintTo(const RoughStart& start, std::ostream* out) {
  *out << start.peaks << (start.shapesFree ? " peaks, shapes free" : " peaks");
}

class OneCallTest : public ::testing::TestWithParam<RoughStart> {
 protected:
  void SetUp() override { PKFIT::ResetFitRandom(); }
};

// One call reaches the minimum three refits find, and every peak ends at its own: none takes a neighbour's place.
TEST_P(OneCallTest, ReachesTheMinimumTheRefitsFindWithEachPeakAtItsOwn) {
  const Region region(GetParam().peaks);
  const FitRequest request = GetParam().shapesFree ? syntheticregion::WithShapesFree(region.request) : region.request;
  std::vector<double> shown;
  const FitReport first =
      RunPeakFit(request, [&](TPeakList& list, bool&) { shown.push_back(list.NormalisedResidual()); });
  ASSERT_EQ(first.outcome, FitOutcome::Completed);
  FitReport refit = first;
  // Each refit starts from the report of the one before, so three in a row give the fit further
  // chances to go lower than the first call did.
  for (int i = 0; i < 3; ++i) refit = RunPeakFit(RefitOf(request, refit));
  ASSERT_EQ(refit.outcome, FitOutcome::Completed);
  // The ratio is squared before it is compared, so a limit of 1.001 lets the first chiSquare lie
  // about 0.05 % above the refitted one.
  EXPECT_LE(std::pow(first.chiSquare / refit.chiSquare, 2), 1.001);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), first.chiSquare) << "the last repaint shows the result";
  // The limit of 0.1 eV is below the 0.3 eV starting offset and far below the 1.7 eV spacing, so a
  // peak that stayed at its start or moved to a neighbour's place would fail.
  for (std::size_t i = 0; i < region.truth.size(); ++i)
    EXPECT_NEAR(first.peaks[i].mean, region.truth[i].mean, 0.1) << first.peaks[i].name;
}

INSTANTIATE_TEST_SUITE_P(RoughStarts, OneCallTest,
                         ::testing::Values(RoughStart{10, false}, RoughStart{50, false}, RoughStart{20, true}));

// Fifty peaks over 1,631 points from a rough start, fitted twice in a row without a reset in between.
TEST(CrowdedFitTest, FiftyPeaksConvergeToTheSameFiniteResultEveryTime) {
  const syntheticregion::CrowdedRegion region(50, 1631, 2);
  const FitReport first = RunPeakFit(region.request);
  ASSERT_EQ(first.outcome, FitOutcome::Completed);
  ASSERT_TRUE(std::isfinite(first.chiSquare));
  EXPECT_GT(first.chiSquare, 0.0);
  EXPECT_LT(region.ReducedChiSquare(first), 1.2);
  for (std::size_t i = 0; i < region.truth.size(); ++i) {
    EXPECT_NEAR(first.peaks[i].mean, region.truth[i].mean, 0.05) << first.peaks[i].name;
    EXPECT_GT(first.peaks[i].area, 0.0) << first.peaks[i].name;
  }
  for (int repetition = 1; repetition < 2; ++repetition) {
    // Nothing rewinds the random sequence here, so exact equality means the result does not hang
    // on where the first fit left it.
    const FitReport again = RunPeakFit(region.request);
    EXPECT_EQ(again.chiSquare, first.chiSquare) << repetition;
    for (std::size_t i = 0; i < first.peaks.size(); ++i) {
      EXPECT_EQ(again.peaks[i].mean, first.peaks[i].mean) << repetition << " " << first.peaks[i].name;
      EXPECT_EQ(again.peaks[i].area, first.peaks[i].area) << repetition << " " << first.peaks[i].name;
    }
  }
}

// Five free parameters a peak, 250 in all: the least-squares stage's sparse normal equations give the same finite
// result again.
TEST(CrowdedFitTest, PeaksWithTheirShapesFreeFitTheSameFiniteResultEveryTime) {
  const syntheticregion::CrowdedRegion region(50, 1631, 3);
  const FitRequest request = syntheticregion::WithShapesFree(region.request);
  const FitReport first = RunPeakFit(request);
  ASSERT_EQ(first.outcome, FitOutcome::Completed);
  ASSERT_TRUE(std::isfinite(first.chiSquare));
  EXPECT_LT(region.ReducedChiSquare(first), 1.2);
  const FitReport again = RunPeakFit(request);
  EXPECT_EQ(again.chiSquare, first.chiSquare);
  for (std::size_t i = 0; i < first.peaks.size(); ++i) {
    ASSERT_TRUE(std::isfinite(first.peaks[i].area)) << first.peaks[i].name;
    EXPECT_EQ(again.peaks[i].mean, first.peaks[i].mean) << first.peaks[i].name;
    EXPECT_EQ(again.peaks[i].gauss, first.peaks[i].gauss) << first.peaks[i].name;
    EXPECT_EQ(again.peaks[i].asymmetry, first.peaks[i].asymmetry) << first.peaks[i].name;
    EXPECT_EQ(again.peaks[i].area, first.peaks[i].area) << first.peaks[i].name;
  }
}

// Degenerate regions fit as far as they can and keep the refusals they had.
TEST(DegenerateFitRegion, FlatCountsFitWithoutFailing) {
  PKFIT::ResetFitRandom();
  FitRequest request;
  // Equal counts give equal end levels, so the background has no step and the peak's starting
  // height of 300 has nothing to stand on; the fit must bring its area to almost zero.
  request.region.counts.assign(60, 200);
  request.region.x0 = 280.0;
  request.region.step = 0.1;
  request.peaks.push_back({"Pk1", 283.0, 300.0, 1.2, 0.8, 0.0, {}});
  const FitReport report = RunPeakFit(request);
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  EXPECT_TRUE(report.errors.empty());
  ASSERT_EQ(report.peaks.size(), 1u);
  EXPECT_LT(report.peaks[0].area, 1.0) << "nothing above the background";
  for (double value : {report.chiSquare, report.peaks[0].mean, report.peaks[0].height, report.peaks[0].width})
    EXPECT_TRUE(std::isfinite(value));
}

// A peak sampled at a single point has a measured width of 0.0, which the starting check refuses.
// With checkPeaks off, the same request must run through and give a finite height.
TEST(DegenerateFitRegion, OnePointIsRefusedOrLeftToTheSimplex) {
  PKFIT::ResetFitRandom();
  FitRequest request;
  request.region.counts = {500};
  request.region.x0 = 280.0;
  request.region.step = 0.1;
  request.peaks.push_back({"Pk1", 280.0, 300.0, 1.2, 0.8, 0.0, {}});
  const FitReport refused = RunPeakFit(request);
  EXPECT_EQ(refused.outcome, FitOutcome::Refused);
  EXPECT_EQ(refused.errors, std::vector<std::string>{"Peak 'Pk1' has invalid width: 0.0"});

  request.checkPeaks = false;
  const FitReport fitted = RunPeakFit(request);
  ASSERT_EQ(fitted.outcome, FitOutcome::Completed);
  EXPECT_TRUE(std::isfinite(fitted.peaks[0].height));
  EXPECT_GT(fitted.iterations, 0);
}

}  // namespace

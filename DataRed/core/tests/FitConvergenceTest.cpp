#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/SyntheticRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using syntheticregion::RefitOf;
using syntheticregion::Region;

// Ten peaks from a rough start: the simplex alone ends this region at 2.8 x the chi-square three refits reach.
class FitConvergenceTest : public ::testing::Test {
 protected:
  void SetUp() override { PKFIT::ResetFitRandom(); }

  const Region region_{10};
};

TEST_F(FitConvergenceTest, OneCallReachesTheMinimumTheRefitsFind) {
  std::vector<double> shown;
  const FitReport first =
      RunPeakFit(region_.request, [&](TPeakList& list, bool&) { shown.push_back(list.NormalisedResidual()); });
  ASSERT_EQ(first.outcome, FitOutcome::Completed);
  FitReport refit = first;
  for (int i = 0; i < 3; ++i) refit = RunPeakFit(RefitOf(region_.request, refit));
  ASSERT_EQ(refit.outcome, FitOutcome::Completed);
  EXPECT_LE(std::pow(first.chiSquare / refit.chiSquare, 2), 1.001);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), first.chiSquare) << "the last repaint shows the result";
  for (std::size_t i = 0; i < region_.truth.size(); ++i)
    EXPECT_NEAR(first.peaks[i].mean, region_.truth[i].mean, 0.1) << i;
}

TEST_F(FitConvergenceTest, StopInTheSecondStageAbortsTheFit) {
  int events = 0;
  RunPeakFit(region_.request, [&](TPeakList&, bool&) { ++events; });
  PKFIT::ResetFitRandom();
  int seen = 0;
  double shown = 0.0;
  const FitReport stopped = RunPeakFit(region_.request, [&](TPeakList& list, bool& stop) {
    shown = list.NormalisedResidual();
    stop = ++seen == events - 1;
  });
  EXPECT_EQ(stopped.outcome, FitOutcome::Aborted);
  EXPECT_EQ(seen, events - 1);
  EXPECT_GT(shown, 0.0);
}

// Degenerate regions fit as far as they can and keep the refusals they had.
TEST(DegenerateFitRegion, FlatCountsFitWithoutFailing) {
  PKFIT::ResetFitRandom();
  FitRequest request;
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

// Time of a first peak fit from a rough start over generated regions of 2 to 50 peaks, with how
// far that one call stays from the minimum further refits reach and how close it comes to the truth.
#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/SyntheticRegion.h"
#include "spectrelcore/AnnealedSimplex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using syntheticregion::RefitOf;
using syntheticregion::Region;

void BM_FirstFit(benchmark::State& state) {
  const auto peaks = static_cast<int>(state.range(0));
  const Region region(peaks);
  FitReport first;
  for (auto _ : state) {
    PKFIT::ResetFitRandom();
    first = RunPeakFit(region.request);
    benchmark::DoNotOptimize(first);
  }
  if (first.outcome != FitOutcome::Completed) {
    state.SkipWithError("fit did not complete");
    return;
  }

  // The reported residual is sqrt(chi-square / area) over one fixed area, so chi-squares compare as its squares.
  FitReport refit = first;
  for (int i = 0; i < 3; ++i) refit = RunPeakFit(RefitOf(region.request, refit));
  const double chiRatio = std::pow(first.chiSquare / refit.chiSquare, 2);

  double worstShift = 0.0;
  double worstArea = 1.0;
  for (std::size_t i = 0; i < region.truth.size(); ++i) {
    worstShift = std::max(worstShift, std::fabs(first.peaks[i].mean - region.truth[i].mean));
    const double ratio = first.peaks[i].area / region.TrueArea(region.truth[i]);
    if (std::fabs(std::log(ratio)) > std::fabs(std::log(worstArea))) worstArea = ratio;
  }
  state.counters["chi/chi3"] = chiRatio;
  state.counters["evaluations"] = static_cast<double>(first.iterations);
  state.counters["worstShiftEV"] = worstShift;
  state.counters["worstAreaRatio"] = worstArea;
  const char* timeGoal = peaks == 5 ? "<= 5 ms, " : peaks == 20 ? "<= 20 ms, " : peaks == 50 ? "<= 250 ms, " : "";
  state.SetLabel(std::string("goal: ") + timeGoal + "chi/chi3 <= 1.001");
}

// Fifty peaks spread over 1,631 points from a user's rough start: the time, and the reduced chi-square
// (counts as their own variance) the fit ends at.
void BM_CrowdedFit(benchmark::State& state) {
  const syntheticregion::CrowdedRegion region(50, 1631, static_cast<unsigned>(state.range(0)));
  FitReport report;
  for (auto _ : state) {
    report = RunPeakFit(region.request);
    benchmark::DoNotOptimize(report);
  }
  state.counters["reducedChi2"] = region.ReducedChiSquare(report);
  state.SetLabel("goal: <= 250 ms, reduced chi-square near 1");
}

// The same regions with G/L and asymmetry free too: five parameters a peak, 250 in all.
void BM_CrowdedFitShapesFree(benchmark::State& state) {
  const syntheticregion::CrowdedRegion region(50, 1631, static_cast<unsigned>(state.range(0)));
  const FitRequest request = syntheticregion::WithShapesFree(region.request);
  FitReport report;
  for (auto _ : state) {
    report = RunPeakFit(request);
    benchmark::DoNotOptimize(report);
  }
  state.counters["reducedChi2"] = region.ReducedChiSquare(report);
  state.SetLabel("goal: <= 1 s (aim 250 ms), reduced chi-square near 1");
}

}  // namespace

BENCHMARK(BM_CrowdedFitShapesFree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedFit)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFit)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

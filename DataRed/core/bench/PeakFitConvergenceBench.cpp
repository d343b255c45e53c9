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

// The first fit's chi-square over the one three refits from its result reach. The reported residual is
// sqrt(chi-square / area) over one fixed area, so chi-squares compare as its squares.
double ChiOverRefits(const FitRequest& request, const FitReport& first) {
  FitReport refit = first;
  for (int i = 0; i < 3; ++i) refit = RunPeakFit(RefitOf(request, refit));
  return std::pow(first.chiSquare / refit.chiSquare, 2);
}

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

  const double chiRatio = ChiOverRefits(region.request, first);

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

// Fifty peaks spread over 1,631 points from a user's rough start: the time, how far the fit stays from the minimum
// refits reach, and the reduced chi-square (counts as their own variance) it ends at.
void RunCrowdedFit(benchmark::State& state, const syntheticregion::CrowdedRegion& region, const FitRequest& request) {
  FitReport report;
  for (auto _ : state) {
    report = RunPeakFit(request);
    benchmark::DoNotOptimize(report);
  }
  state.counters["chi/chi3"] = ChiOverRefits(request, report);
  state.counters["evaluations"] = static_cast<double>(report.iterations);
  state.counters["reducedChi2"] = region.ReducedChiSquare(report);
  state.SetLabel("goal: <= 250 ms, chi/chi3 <= 1.001, reduced chi-square near 1");
}

void BM_CrowdedFit(benchmark::State& state) {
  const syntheticregion::CrowdedRegion region(50, 1631, static_cast<unsigned>(state.range(0)));
  RunCrowdedFit(state, region, region.request);
}

// The same regions with G/L and asymmetry free too: five parameters a peak, 250 in all.
void BM_CrowdedFitShapesFree(benchmark::State& state) {
  const syntheticregion::CrowdedRegion region(50, 1631, static_cast<unsigned>(state.range(0)));
  RunCrowdedFit(state, region, syntheticregion::WithShapesFree(region.request));
}

}  // namespace

BENCHMARK(BM_CrowdedFitShapesFree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedFit)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFit)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

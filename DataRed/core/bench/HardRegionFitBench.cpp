// Fits of regions made to be hard, from their standard start: crowded regions of 20 and 50 peaks on inelastic tails
// steep enough that the region's Shirley passes diverge and on ones where they do not, and five to ten overlapping
// peaks of unequal widths with noise. For each: the time, whether the background is the bounded one, and the fit's
// chi-square over the minimum least squares reach from the true peaks.
#include "TruthMinimum.h"
#include "spectrelcore/AnnealedSimplex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct HardRegion {
  std::vector<syntheticregion::TruePeak> truth;
  FitRequest request;
};

void RunHardFit(benchmark::State& state, const HardRegion& region, const char* timeGoal) {
  FitReport report;
  for (auto _ : state) {
    PKFIT::ResetFitRandom();
    report = RunPeakFit(region.request);
    benchmark::DoNotOptimize(report);
  }
  if (report.outcome != FitOutcome::Completed) {
    state.SkipWithError("fit did not complete");
    return;
  }
  const FitRegion& r = region.request.region;
  const TPeakList list(r.counts, r.x0, static_cast<std::int32_t>(r.counts.size()), r.step, 0, 0);
  state.counters["bounded"] = list.BackgroundBounded() ? 1.0 : 0.0;
  state.counters["evaluations"] = static_cast<double>(report.iterations);
  state.counters["chi/LMtruth"] =
      truthminimum::OfResult(region.request, report) / truthminimum::FromTruth(region.request, region.truth);
  state.SetLabel(std::string("goal: ") + timeGoal + ", chi/LMtruth <= 1.001");
}

template <class Region>
HardRegion Of(const Region& region) {
  return {region.truth, region.request};
}

void BM_Crowded20(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::SteepRegion(20, 700, 0.0, 4));
  RunHardFit(state, region, "<= 10 ms");
}
void BM_Crowded20SteepDiverging(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::SteepRegion(20, 700, 6000.0, 4));
  RunHardFit(state, region, "<= 10 ms");
}
void BM_Crowded50(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::SteepRegion(50, 1631, 0.0, 2));
  RunHardFit(state, region, "<= 50 ms");
}
void BM_Crowded50SteepSound(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::SteepRegion(50, 1631, 1000.0, 1));
  RunHardFit(state, region, "<= 50 ms");
}
void BM_Crowded50SteepDiverging(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::SteepRegion(50, 1631, 6000.0, state.range(0)));
  RunHardFit(state, region, "<= 50 ms");
}
void BM_FiveBroadMiddle(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::BroadMiddleRegion());
  RunHardFit(state, region, "<= 2 ms");
}
void BM_FivePeaks(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::Region(5));
  RunHardFit(state, region, "<= 2 ms");
}
void BM_TenPeaks(benchmark::State& state) {
  static const HardRegion region = Of(syntheticregion::Region(10));
  RunHardFit(state, region, "<= 10 ms");
}

}  // namespace

BENCHMARK(BM_FiveBroadMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FivePeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowded20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowded20SteepDiverging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowded50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowded50SteepSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowded50SteepDiverging)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The five-peak benchmark fit started with "Begin Fit" in the fit window, the peak sum
// repainted after every annealing block, against the same fit without a window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "spectrelcoretesting/FitSpectra.h"
#include "SpChild.h"
#include "spectrelcore/AnnealedSimplex.h"

namespace {

using spectrel::fitwindow::FitWindowSetup;
using spectrel::fitwindow::TFormSpectrumChild;

FitWindowSetup FivePeakWindow() {
  const FitRequest& request = benchspectra::FivePeaks().request;
  FitWindowSetup setup;
  setup.caption = "five peaks";
  setup.counts = request.region.counts;
  setup.lowBe = request.region.x0;
  setup.step = request.region.step;
  setup.fitFirst = 0;
  setup.fitLast = static_cast<std::int32_t>(setup.counts.size()) - 1;
  setup.background = benchspectra::FivePeaks().background;
  setup.highCounts = *std::max_element(setup.counts.begin(), setup.counts.end());
  return setup;
}

FitRequest FivePeakRequest() {
  FitRequest request = benchspectra::FivePeaks().request;
  request.region.background = benchspectra::FivePeaks().background;
  return request;
}

double SecondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FitFivePeaksWithoutWindow(benchmark::State& state) {
  const FitRequest request = FivePeakRequest();
  for (auto _ : state) {
    PKFIT::ResetFitRandom();
    benchmark::DoNotOptimize(RunPeakFit(request));
  }
  state.SetLabel("goal <= 10 ms");
}

// Each fit starts from the seeded peaks in a window of its own; the ratio is to the same fit
// without the window, timed beside it.
void BM_FitFivePeaksThroughWindow(benchmark::State& state) {
  const FitWindowSetup setup = FivePeakWindow();
  const FitRequest request = FivePeakRequest();
  double withWindow = 0.0;
  double without = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    TFormSpectrumChild window;
    spectrel::fitwindow::LoadFitWindow(window, setup);
    spectrel::fitwindow::SeedWindowFromGroup(window, request.peaks);
    window.show();
    PKFIT::ResetFitRandom();
    state.ResumeTiming();
    withWindow += SecondsOf([&] { window.ButtonFitClick(); });
    state.PauseTiming();
    PKFIT::ResetFitRandom();
    without += SecondsOf([&] { benchmark::DoNotOptimize(RunPeakFit(request)); });
    state.ResumeTiming();
  }
  state.counters["ratio"] = withWindow / without;
  state.counters["withoutMs"] = benchmark::Counter(1000.0 * without, benchmark::Counter::kAvgIterations);
  state.SetLabel("goal: ratio <= 1.5");
}

}  // namespace

BENCHMARK(BM_FitFivePeaksWithoutWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitFivePeaksThroughWindow)->Unit(benchmark::kMillisecond);

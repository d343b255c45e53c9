// Time of one peak fit on fixed synthetic spectra, with the quality it reaches, and the
// time and allocations of one evaluation of the fit model and of its least-squares stage.
#include "spectrelcore/FitRequest.h"
#include "spectrelcoretesting/FitSpectra.h"
#include "spectrelcoretesting/SyntheticRegion.h"
#include "LeastSquaresStage.h"
#include "spectrelcore/FitManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation of the program is counted; g++ takes the pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using benchspectra::FivePeaks;
using benchspectra::Spectrum;
using benchspectra::TwentyPeaks;

// Chi-square weighted by the counts, per degree of freedom.
double ReducedChiSquare(const FitRequest& request, const FitReport& report) {
  const auto& counts = request.region.counts;
  const std::size_t n = counts.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double model = std::max(1, report.envelope[n - 1 - i]);
    sum += (counts[i] - model) * (counts[i] - model) / model;
  }
  return sum / static_cast<double>(n - 3 * request.peaks.size());
}

// chiSquare is the normalised residual a fitted group keeps as its Chisquare.
void RunFit(benchmark::State& state, const Spectrum& spectrum, bool givenBackground, const char* goal) {
  FitRequest request = spectrum.request;
  if (givenBackground) request.region.background = spectrum.background;
  FitReport report;
  for (auto _ : state) {
    PKFIT::ResetFitRandom();
    report = RunPeakFit(request);
    benchmark::DoNotOptimize(report);
  }
  if (report.outcome != FitOutcome::Completed) {
    state.SkipWithError("fit did not complete");
    return;
  }
  // Chi-square over the one three refits from the result reach: the residual is sqrt(chi-square / area).
  FitReport refit = report;
  for (int i = 0; i < 3; ++i) refit = RunPeakFit(syntheticregion::RefitOf(request, refit));
  state.SetLabel(std::string(goal) + ", chi/chi3 <= 1.001");
  state.counters["chi/chi3"] = std::pow(report.chiSquare / refit.chiSquare, 2);
  state.counters["chiSquare"] = report.chiSquare;
  state.counters["evaluations"] = static_cast<double>(report.iterations);
  state.counters["reducedChi2"] = ReducedChiSquare(request, report);
}

// The five-peak spectrum's region with its starting peaks, constraints active.
std::unique_ptr<TPeakList> FivePeakList() {
  const FitRegion& region = FivePeaks().request.region;
  auto list = std::make_unique<TPeakList>(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()),
                                          region.step, 0, 0);
  std::vector<std::string> errors;
  for (auto& peak : LoadFitPeaks(FivePeaks().request.peaks, *list, errors).peaks) list->AddPeak(std::move(peak));
  list->SetConstraintsActive(true);
  return list;
}

void CountAllocations(benchmark::State& state, long before, const char* goal) {
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(goal);
}

// The fit model over the five-peak spectrum, evaluated at points on either side of the start
// so that every peak is sampled afresh each time, as the simplex's steps do.
void BM_EvaluateFivePeaks(benchmark::State& state) {
  const auto list = FivePeakList();
  FitManager manager;
  manager.Attach(list.get());
  const long n = manager.Dimension();
  PKFIT::NumVector below(1, n);
  PKFIT::NumVector above(1, n);
  manager.GetParams(below);
  manager.GetParams(above);
  for (long i = 1; i <= n; ++i) above[i] *= 1.001;

  bool high = false;
  const long before = allocations;
  for (auto _ : state) {
    high = !high;
    benchmark::DoNotOptimize(manager.Objective(high ? above : below));
  }
  // About 2,100 evaluations make a fit.
  CountAllocations(state, before, "goal <= 4.8 us, 0 allocations");
}

// One residual and one Jacobian evaluation of the least-squares stage over the five-peak spectrum, at
// points on either side of the start.
void BM_LeastSquaresEvaluationFivePeaks(benchmark::State& state) {
  const auto list = FivePeakList();
  PKFIT::PkReference params(5 * list->PeakCount());
  for (std::size_t i = 0; i < list->PeakCount(); ++i)
    for (int type = PKFIT::ptMean; type <= PKFIT::ptAsymm; ++type)
      if (list->PeakAt(i)->ParamState(type) == PKFIT::ParamStatus::Free) params.Add(*list->PeakAt(i)->Param(type));
  FitResiduals problem(*list, params);
  const auto m = static_cast<std::size_t>(problem.Points());
  const auto n = static_cast<std::size_t>(problem.Variables());
  std::vector<double> below(n);
  problem.Read(below.data());
  std::vector<double> above = below;
  for (double& x : above) x *= 1.001;
  std::vector<double> residuals(m);
  std::vector<double> jacobian(m * n);

  bool high = false;
  const long before = allocations;
  for (auto _ : state) {
    high = !high;
    const double* x = high ? above.data() : below.data();
    benchmark::DoNotOptimize(problem.Residuals(x, residuals.data()));
    problem.Jacobian(x, jacobian.data(), static_cast<int>(m));
  }
  CountAllocations(state, before, "goal: 0 allocations");
}

constexpr const char* kFiveGoal = "goal <= 5 ms";
constexpr const char* kTwentyGoal = "goal <= 20 ms";

void BM_FitFivePeaksOwnBackground(benchmark::State& state) { RunFit(state, FivePeaks(), false, kFiveGoal); }
void BM_FitFivePeaksGivenBackground(benchmark::State& state) { RunFit(state, FivePeaks(), true, kFiveGoal); }
void BM_FitTwentyPeaksOwnBackground(benchmark::State& state) { RunFit(state, TwentyPeaks(), false, kTwentyGoal); }
void BM_FitTwentyPeaksGivenBackground(benchmark::State& state) { RunFit(state, TwentyPeaks(), true, kTwentyGoal); }

}  // namespace

BENCHMARK(BM_EvaluateFivePeaks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeastSquaresEvaluationFivePeaks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitFivePeaksOwnBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitFivePeaksGivenBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwentyPeaksOwnBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwentyPeaksGivenBackground)->Unit(benchmark::kMillisecond);

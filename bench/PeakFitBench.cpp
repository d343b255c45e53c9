// Time of one peak fit on fixed synthetic spectra, with the quality it reaches, and the
// time and allocations of one evaluation of the fit model.
// Set TARNEX_BENCH_DUMP to a folder to get the spectra as "energy,counts" files
// for fitting the same data with other programs.
#include "FitRequest.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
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

struct TruePeak {
  double mean;
  double height;
  double width;
};

// Gaussian-Lorentzian peaks (80 % Gaussian) on a Shirley step from low to high counts, Poisson noise.
struct Spectrum {
  FitRequest request;
  std::vector<std::int32_t> background;  // the true background, dataset order

  Spectrum(const char* name, double x0, double step, std::int32_t n, const std::vector<TruePeak>& peaks, double low,
           double high, unsigned seed) {
    std::vector<double> signal(static_cast<std::size_t>(n), 0.0);
    for (const TruePeak& p : peaks) {
      PKFIT::Peak shape(p.mean, p.width, p.height, 80.0, 0.0, x0, step, n, "");
      for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += shape.Profile()[i];
    }
    double total = 0.0;
    for (double s : signal) total += s;

    std::mt19937 random(seed);
    std::vector<std::int32_t> counts;
    double cumulative = 0.0;
    for (double s : signal) {
      cumulative += s;
      const double level = low + (high - low) * (cumulative - s / 2.0) / total;
      background.insert(background.begin(), static_cast<std::int32_t>(std::lround(level)));
      counts.push_back(std::poisson_distribution<std::int32_t>(level + s)(random));
    }
    request.region.counts = counts;
    request.region.x0 = x0;
    request.region.step = step;

    for (std::size_t i = 0; i < peaks.size(); ++i) {
      FitPeakInput input;
      input.name = "Pk0" + std::to_string(i + 1);
      input.mean = peaks[i].mean + (i % 2 == 0 ? 0.15 : -0.15);
      input.height = peaks[i].height * 0.8;
      input.width = peaks[i].width * 1.15;
      input.gauss = 0.8;
      FitParamLink gauss;
      gauss.param = PKFIT::ptGauss;
      gauss.fixed = true;
      FitParamLink asymmetry = gauss;
      asymmetry.param = PKFIT::ptAsymm;
      input.links = {gauss, asymmetry};
      request.peaks.push_back(input);
    }
    Dump(name);
  }

  void Dump(const char* name) const {
    const char* folder = std::getenv("TARNEX_BENCH_DUMP");
    if (folder == nullptr) return;
    std::ofstream out(std::string(folder) + "/" + name + ".csv");
    const FitRegion& region = request.region;
    for (std::size_t i = 0; i < region.counts.size(); ++i)
      out << region.x0 + static_cast<double>(i) * region.step << "," << region.counts[i] << "\n";
  }
};

// Five overlapping peaks on 300 points.
const Spectrum& FivePeaks() {
  static const Spectrum spectrum(
      "five-peaks", 279.0, 0.1, 300,
      {{290.0, 3000.0, 1.2}, {291.5, 1800.0, 1.2}, {293.0, 2500.0, 1.3}, {294.6, 1500.0, 1.3}, {296.3, 1000.0, 1.3}},
      400.0, 1100.0, 1);
  return spectrum;
}

// Twenty peaks on 730 points, in pairs 1.6 eV apart.
const Spectrum& TwentyPeaks() {
  static const Spectrum spectrum = [] {
    std::vector<TruePeak> peaks;
    for (int i = 0; i < 20; ++i)
      peaks.push_back({283.0 + 3.4 * (i / 2) + 1.6 * (i % 2) + 0.1 * (i % 3), 800.0 + 150.0 * ((i * 7) % 15),
                       1.2 + 0.05 * (i % 4)});
    return Spectrum("twenty-peaks", 279.0, 0.1, 730, peaks, 400.0, 1600.0, 2);
  }();
  return spectrum;
}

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
  state.SetLabel(goal);
  state.counters["chiSquare"] = report.chiSquare;
  state.counters["reducedChi2"] = ReducedChiSquare(request, report);
}

// The fit model over the five-peak spectrum, evaluated at points on either side of the start
// so that every peak is sampled afresh each time, as the simplex's steps do.
void BM_EvaluateFivePeaks(benchmark::State& state) {
  const FitRegion& region = FivePeaks().request.region;
  TPeakList list(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()), region.step, 0, 0);
  std::vector<std::string> errors;
  for (auto& peak : LoadFitPeaks(FivePeaks().request.peaks, list, errors).peaks) list.AddPeak(std::move(peak));
  list.SetConstraintsActive(true);
  FitManager manager;
  manager.Attach(&list);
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
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
  // About 2,100 evaluations make a fit.
  state.SetLabel("goal <= 4.8 us, 0 allocations");
}

constexpr const char* kFiveGoal = "goal <= 10 ms";
constexpr const char* kTwentyGoal = "goal <= 100 ms";

void BM_FitFivePeaksOwnBackground(benchmark::State& state) { RunFit(state, FivePeaks(), false, kFiveGoal); }
void BM_FitFivePeaksGivenBackground(benchmark::State& state) { RunFit(state, FivePeaks(), true, kFiveGoal); }
void BM_FitTwentyPeaksOwnBackground(benchmark::State& state) { RunFit(state, TwentyPeaks(), false, kTwentyGoal); }
void BM_FitTwentyPeaksGivenBackground(benchmark::State& state) { RunFit(state, TwentyPeaks(), true, kTwentyGoal); }

}  // namespace

BENCHMARK(BM_EvaluateFivePeaks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitFivePeaksOwnBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitFivePeaksGivenBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwentyPeaksOwnBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwentyPeaksGivenBackground)->Unit(benchmark::kMillisecond);

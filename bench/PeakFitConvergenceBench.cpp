// Time of a first peak fit from a rough start over generated regions of 2 to 20 peaks, with how
// far that one call stays from the minimum further refits reach and how close it comes to the truth.
#include "FitRequest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct TruePeak {
  double mean;
  double height;
  double width;
};

constexpr double kGauss = 0.8;

// GL peaks 1.7 eV apart on a Shirley step from 400 to 1,100 counts, Poisson noise from a fixed seed; the
// starting peaks are 0.7 x the heights, 0.3 eV above the means and 1.3 x the widths, G/L and asymmetry fixed.
struct Region {
  std::vector<TruePeak> truth;
  FitRequest request;

  explicit Region(int peaks) {
    constexpr double step = 0.1;
    const double x0 = 280.0;
    for (int i = 0; i < peaks; ++i)
      truth.push_back({x0 + 5.0 + 1.7 * i + 0.1 * (i % 3), 900.0 + 260.0 * ((i * 7) % 9), 1.1 + 0.06 * (i % 5)});
    const auto n = static_cast<std::int32_t>(std::lround((truth.back().mean + 5.0 - x0) / step)) + 1;

    std::vector<double> signal(static_cast<std::size_t>(n), 0.0);
    for (const TruePeak& p : truth) {
      const PKFIT::Peak shape(p.mean, p.width, p.height, kGauss * 100.0, 0.0, x0, step, n, "");
      for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += shape.Profile()[i];
    }
    double total = 0.0;
    for (double s : signal) total += s;
    std::mt19937 random(1000u + static_cast<unsigned>(peaks));
    double cumulative = 0.0;
    for (double s : signal) {
      cumulative += s;
      const double level = 400.0 + 700.0 * (cumulative - s / 2.0) / total;
      request.region.counts.push_back(std::poisson_distribution<std::int32_t>(level + s)(random));
    }
    request.region.x0 = x0;
    request.region.step = step;

    for (std::size_t i = 0; i < truth.size(); ++i) {
      FitPeakInput input;
      input.name = "Pk" + std::to_string(i + 1);
      input.mean = truth[i].mean + 0.3;
      input.height = truth[i].height * 0.7;
      input.width = truth[i].width * 1.3;
      input.gauss = kGauss;
      for (PKFIT::ParamType fixed : {PKFIT::ptGauss, PKFIT::ptAsymm}) {
        FitParamLink link;
        link.param = fixed;
        link.fixed = true;
        input.links.push_back(link);
      }
      request.peaks.push_back(input);
    }
  }

  double TrueArea(const TruePeak& p) const {
    const FitRegion& r = request.region;
    return PKFIT::Peak(p.mean, p.width, p.height, kGauss * 100.0, 0.0, r.x0, r.step,
                       static_cast<std::int32_t>(r.counts.size()), "")
        .Area();
  }
};

// The request that fits again from what a fit returned.
FitRequest RefitOf(const FitRequest& first, const FitReport& report) {
  FitRequest again = first;
  for (std::size_t i = 0; i < report.peaks.size(); ++i) {
    const FitPeakResult& fitted = report.peaks[i];
    again.peaks[i].mean = fitted.mean;
    again.peaks[i].height = fitted.height;
    again.peaks[i].width = fitted.width;
  }
  return again;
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
  const char* timeGoal = peaks == 5 ? "<= 10 ms, " : peaks == 20 ? "<= 60 ms, " : "";
  state.SetLabel(std::string("goal: ") + timeGoal + "chi/chi3 <= 1.001");
}

}  // namespace

BENCHMARK(BM_FirstFit)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

#pragma once
// Generated fit regions: Gaussian-Lorentzian peaks on a Shirley step with Poisson noise from a fixed
// seed, and the rough start a user's first guess makes.
#include "spectrelcore/FitRequest.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace syntheticregion {

struct TruePeak {
  double mean;
  double height;
  double width;
};

constexpr double kGauss = 0.8;

// The region of the truth's GL peaks on a Shirley step from 400 to 1,100 counts, with Poisson noise.
inline FitRegion NoisyRegion(const std::vector<TruePeak>& truth, double x0, double step, std::int32_t n,
                             std::mt19937& random) {
  std::vector<double> signal(static_cast<std::size_t>(n), 0.0);
  for (const TruePeak& p : truth) {
    const PKFIT::Peak shape(p.mean, p.width, p.height, kGauss * 100.0, 0.0, x0, step, n, "");
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += shape.Profile()[i];
  }
  double total = 0.0;
  for (double s : signal) total += s;
  FitRegion region;
  double cumulative = 0.0;
  for (double s : signal) {
    cumulative += s;
    const double level = 400.0 + 700.0 * (cumulative - s / 2.0) / total;
    region.counts.push_back(std::poisson_distribution<std::int32_t>(level + s)(random));
  }
  region.x0 = x0;
  region.step = step;
  return region;
}

// A starting peak "Pk<number>" with G/L and asymmetry fixed.
inline FitPeakInput StartingPeak(std::size_t number, double mean, double height, double width) {
  FitPeakInput input;
  input.name = "Pk" + std::to_string(number);
  input.mean = mean;
  input.height = height;
  input.width = width;
  input.gauss = kGauss;
  for (PKFIT::ParamType fixed : {PKFIT::ptGauss, PKFIT::ptAsymm}) {
    FitParamLink link;
    link.param = fixed;
    link.fixed = true;
    input.links.push_back(link);
  }
  return input;
}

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

    std::mt19937 random(1000u + static_cast<unsigned>(peaks));
    request.region = NoisyRegion(truth, x0, step, n, random);
    for (std::size_t i = 0; i < truth.size(); ++i)
      request.peaks.push_back(StartingPeak(i + 1, truth[i].mean + 0.3, truth[i].height * 0.7, truth[i].width * 1.3));
  }

  double TrueArea(const TruePeak& p) const {
    const FitRegion& r = request.region;
    return PKFIT::Peak(p.mean, p.width, p.height, kGauss * 100.0, 0.0, r.x0, r.step,
                       static_cast<std::int32_t>(r.counts.size()), "")
        .Area();
  }
};

// Peaks spread evenly over a wide region (1,631 points at 0.1 eV for fifty), heights and widths drawn from a
// fixed seed, on the same step with Poisson noise; the start is a user's rough guess: means within 0.3 eV,
// heights 0.5 to 1.5 x and widths 0.7 to 1.5 x the truth, G/L and asymmetry fixed.
struct CrowdedRegion {
  std::vector<TruePeak> truth;
  FitRequest request;

  CrowdedRegion(int peaks, std::int32_t points, unsigned seed) {
    constexpr double step = 0.1;
    const double x0 = 280.0;
    const double span = step * (points - 1);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int i = 0; i < peaks; ++i)
      truth.push_back({x0 + 3.0 + (span - 6.0) * (i + 0.5) / peaks + 0.3 * (uniform(random) - 0.5),
                       500.0 + 3000.0 * uniform(random), 1.0 + 0.8 * uniform(random)});
    request.region = NoisyRegion(truth, x0, step, points, random);
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const double mean = truth[i].mean + 0.6 * (uniform(random) - 0.5);
      const double height = truth[i].height * (0.5 + uniform(random));
      const double width = truth[i].width * (0.7 + 0.8 * uniform(random));
      request.peaks.push_back(StartingPeak(i + 1, mean, height, width));
    }
  }

  // Sum over the points of (count - envelope)^2 / count, over the degrees of freedom.
  double ReducedChiSquare(const FitReport& report) const {
    const std::vector<std::int32_t>& counts = request.region.counts;
    const std::size_t n = counts.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double residual = report.envelope[n - 1 - i] - counts[i];
      sum += residual * residual / std::max(1, counts[i]);
    }
    return sum / static_cast<double>(n - 3 * truth.size());
  }
};

// The crowded region on an inelastic tail as well, rising as the cube of the energy by tail counts over the
// region: on a steep tail the counts sag below every Shirley step between the end counts.
struct SteepRegion : CrowdedRegion {
  SteepRegion(int peaks, std::int32_t points, double tail, unsigned seed) : CrowdedRegion(peaks, points, seed) {
    std::mt19937 random(seed + 7u);
    auto& counts = request.region.counts;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      const double u = static_cast<double>(i) / static_cast<double>(counts.size() - 1);
      counts[i] += std::poisson_distribution<std::int32_t>(tail * u * u * u)(random);
    }
  }
};

// Five overlapping GL peaks, the middle one broad (1.4 eV) between narrower ones 1.2 eV apart, on a background that
// slopes by 5 counts a point under a Shirley step, Poisson noise; the start a user's boxes give: means 0.15 eV off,
// heights 0.8 x and widths 1.15 x the truth, G/L and asymmetry fixed.
struct BroadMiddleRegion {
  std::vector<TruePeak> truth{
      {287.6, 2500.0, 0.9}, {288.8, 2000.0, 1.0}, {290.0, 1600.0, 1.4}, {291.2, 2200.0, 0.9}, {292.4, 1400.0, 1.0}};
  FitRequest request;

  BroadMiddleRegion() {
    constexpr double x0 = 284.0;
    constexpr double step = 0.1;
    constexpr std::int32_t n = 200;
    std::vector<double> signal(n, 0.0);
    for (const TruePeak& p : truth) {
      const PKFIT::Peak shape(p.mean, p.width, p.height, kGauss * 100.0, 0.0, x0, step, n, "");
      for (std::int32_t i = 0; i < n; ++i) signal[i] += shape.Profile()[i];
    }
    double total = 0.0;
    for (double s : signal) total += s;
    std::mt19937 random(1u);
    double cumulative = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
      cumulative += signal[i];
      const double level = 500.0 + 5.0 * i + 600.0 * (cumulative - signal[i] / 2.0) / total;
      request.region.counts.push_back(std::poisson_distribution<std::int32_t>(level + signal[i])(random));
    }
    request.region.x0 = x0;
    request.region.step = step;
    for (std::size_t i = 0; i < truth.size(); ++i)
      request.peaks.push_back(StartingPeak(i + 1, truth[i].mean + (i % 2 == 0 ? 0.15 : -0.15), truth[i].height * 0.8,
                                           truth[i].width * 1.15));
  }
};

// The request with every peak's G/L and asymmetry free as well.
inline FitRequest WithShapesFree(FitRequest request) {
  for (FitPeakInput& peak : request.peaks) peak.links.clear();
  return request;
}

// The request that fits again from what a fit returned.
inline FitRequest RefitOf(const FitRequest& first, const FitReport& report) {
  FitRequest again = first;
  for (std::size_t i = 0; i < report.peaks.size(); ++i) {
    const FitPeakResult& fitted = report.peaks[i];
    again.peaks[i].mean = fitted.mean;
    again.peaks[i].height = fitted.height;
    again.peaks[i].width = fitted.width;
    again.peaks[i].gauss = fitted.gauss;
    again.peaks[i].asymmetry = fitted.asymmetry;
  }
  return again;
}

}  // namespace syntheticregion

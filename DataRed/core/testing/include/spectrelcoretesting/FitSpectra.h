#pragma once
// Fixed synthetic spectra of the peak-fit benchmarks, with the starting peaks a fit gets.
// Set TARNEX_BENCH_DUMP to a folder to get the spectra as "energy,counts" files
// for fitting the same data with other programs.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "spectrelcore/FitRequest.h"

namespace benchspectra {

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
inline const Spectrum& FivePeaks() {
  static const Spectrum spectrum(
      "five-peaks", 279.0, 0.1, 300,
      {{290.0, 3000.0, 1.2}, {291.5, 1800.0, 1.2}, {293.0, 2500.0, 1.3}, {294.6, 1500.0, 1.3}, {296.3, 1000.0, 1.3}},
      400.0, 1100.0, 1);
  return spectrum;
}

// Twenty peaks on 730 points, in pairs 1.6 eV apart.
inline const Spectrum& TwentyPeaks() {
  static const Spectrum spectrum = [] {
    std::vector<TruePeak> peaks;
    for (int i = 0; i < 20; ++i)
      peaks.push_back({283.0 + 3.4 * (i / 2) + 1.6 * (i % 2) + 0.1 * (i % 3), 800.0 + 150.0 * ((i * 7) % 15),
                       1.2 + 0.05 * (i % 4)});
    return Spectrum("twenty-peaks", 279.0, 0.1, 730, peaks, 400.0, 1600.0, 2);
  }();
  return spectrum;
}

}  // namespace benchspectra

#include "sim/SpectrumModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

const double fwhmPerSigma = 2 * std::sqrt(2 * std::numbers::ln2);
// Beyond this many widths from its centre the Gaussian part is below any count (and
// std::exp would take its slow underflow path).
constexpr double gaussianReach = 15;
// Beyond this the error function is ±1 to the last bit.
constexpr double erfReach = 6;

// A pseudo-Voigt component of height `height` and its inelastic step.
double component(double offset, double height, double width, double lorentzian, double stepFraction) {
  const double x = offset / width;
  const double gaussian = std::abs(x) < gaussianReach ? std::exp(-4 * std::numbers::ln2 * x * x) : 0;
  const double shape = (1 - lorentzian) * gaussian + lorentzian / (1 + 4 * x * x);
  const double sigma = width / fwhmPerSigma;
  const double z = offset / (sigma * std::numbers::sqrt2);
  const double step = z > erfReach ? 1 : z < -erfReach ? 0 : 0.5 * (1 + std::erf(z));
  return height * (shape + stepFraction * step);
}

// The reference lines of the calibrations: the Au 4f doublet, Cu 2p and Cu 3s of a clean copper
// surface 810.08 eV apart.
const SpectralLine kAu4f = {"Au 4f", 83.98, 6000, 0.7, 3.68, 7.54 / 9.58, 0.05};
const SpectralLine kCu2p = {"Cu 2p", 932.60, 12000, 1.1, 19.8, 0.50, 0};
const SpectralLine kCu3s = {"Cu 3s", 932.60 - 810.08, 1500, 2.5, 0, 0, 0};

}  // namespace

SpectrumModel SpectrumModel::standard() {
  SpectrumModel model;
  model.backgroundIntensity = 150;
  model.backgroundSlope = 0.4;
  model.secondaryIntensity = 200000;
  model.secondaryWidth = 20;
  model.lorentzianFraction = 0.3;
  model.relativeResolution = 0.01;
  model.lines = {
      {"Al 2p", 74.4, 3000, 1.4, 0, 0, 0},          kAu4f,
      {"Si 2p", 99.3, 2500, 0.6, 0.61, 0.50, 0.05}, kCu3s,
      {"C 1s", 284.8, 4000, 0.9, 0, 0, 0.15},       {"N 1s", 399.5, 1500, 1.0, 0, 0, 0.15},
      {"O 1s", 531.0, 9000, 1.0, 0, 0, 0.20},       kCu2p,
  };
  return model;
}

SpectrumModel SpectrumModel::gold() {
  SpectrumModel model = standard();
  model.lines = {kAu4f, {"Au 4d", 335.1, 3500, 3.0, 18.1, 2.0 / 3.0, 0.2}};
  return model;
}

SpectrumModel SpectrumModel::copper() {
  SpectrumModel model = standard();
  model.lines = {kCu2p, kCu3s, {"Cu 3p", 75.1, 3000, 1.6, 2.4, 0.50, 0.1}};
  return model;
}

std::vector<double> SpectrumModel::widthsAt(double passEnergy) const {
  const double analyzer = relativeResolution * passEnergy;
  std::vector<double> widths;
  widths.reserve(lines.size());
  for (const SpectralLine& line : lines) widths.push_back(std::hypot(line.fwhm, analyzer));
  return widths;
}

double SpectrumModel::intensityAt(double bindingEnergy, double passEnergy) const {
  return intensityAt(bindingEnergy, widthsAt(passEnergy));
}

double SpectrumModel::intensityAt(double bindingEnergy, const std::vector<double>& widths) const {
  double total = std::max(0.0, backgroundIntensity + backgroundSlope * bindingEnergy);
  const double kinetic = photonEnergy - bindingEnergy;
  if (kinetic > 0) total += secondaryIntensity * std::exp(-kinetic / secondaryWidth);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SpectralLine& line = lines[i];
    const double offset = bindingEnergy - line.bindingEnergy;
    total += component(offset, line.intensity, widths[i], lorentzianFraction, line.stepFraction);
    if (line.partnerSplitting > 0)
      total += component(offset - line.partnerSplitting, line.intensity * line.partnerRatio, widths[i],
                         lorentzianFraction, line.stepFraction);
  }
  return total;
}

}  // namespace sim

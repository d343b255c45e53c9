#include "sim/LensTransmission.h"

#include <cmath>

namespace sim {
namespace {

// Closer than this to the line the lens passes everything: the words the controller sends
// round both voltages down by up to one step.
constexpr double kOnLine = 0.1;

}  // namespace

double optimumV1(const InstrumentSettings& settings, unsigned resolution, double retardVoltage) {
  const unsigned res = resolution < settings.v1Slope.size() ? resolution : 0;
  return settings.v1Slope[res] * retardVoltage + settings.v1Offset[res];
}

double lensTransmission(const InstrumentSettings& settings, unsigned resolution, double retardVoltage, double v1) {
  if (!settings.lensTransmission) return 1.0;
  const double optimum = optimumV1(settings, resolution, retardVoltage);
  const double off = v1 - optimum;
  if (std::abs(off) <= kOnLine) return 1.0;
  const double fwhm = optimum / 10;
  if (!(fwhm > 0)) return 0.0;
  return std::exp(-4 * std::log(2.0) * (off / fwhm) * (off / fwhm));
}

}  // namespace sim

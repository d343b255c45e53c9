/*
 * Holds the one spectrometer record of the process and hands out its values per resolution or
 * spot. Resolutions count from 0 and spots from 1, and the two treat a bad index differently: a
 * resolution is reported as an error, a spot gives zero.
 */
#include "controllercore/SpectrometerConfig.h"

#include <string>

#include "com/ComError.h"

namespace controller {

namespace {

SpectrometerConfig theConfig;

double perResolution(const PerResolution& values, int res, const char* getter) {
  if (res < 0 || res >= kResolutions) com::fail(std::string(getter) + ": 0<=res<=4", E_INVALIDARG);
  return values[static_cast<std::size_t>(res)];
}

}  // namespace

const SpectrometerConfig& spectrometerConfig() { return theConfig; }

// Assigns into the same object, so references from spectrometerConfig() stay valid and show the
// new values.
void replaceSpectrometerConfig(const SpectrometerConfig& config) { theConfig = config; }

double GetDetWidth(int res) { return perResolution(theConfig.DetWidthRes, res, "GetDetWidth"); }
double GetPassEnergy(int res) { return perResolution(theConfig.PassEvRes, res, "GetPassEnergy"); }
double GetV1Slope(int res) { return perResolution(theConfig.V1SlopeRes, res, "GetV1Slope"); }
double GetV1Offset(int res) { return perResolution(theConfig.V1OffsetRes, res, "GetV1Offset"); }
double GetSensitivityExponent(int res) {
  return perResolution(theConfig.SensitivityExpRes, res, "GetSensitivityExponent");
}

double DeltaEvForSpot(int spot) {
  // Spot 1 reads element 0, and a spot outside the range gives 0.0.
  return spot >= 1 && spot <= kResolutions ? theConfig.DeltaEvSpot[static_cast<std::size_t>(spot - 1)] : 0.0;
}

}  // namespace controller

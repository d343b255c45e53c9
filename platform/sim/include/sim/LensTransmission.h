#pragma once
// The share of the electrons that the analyzer's lens passes at a V1: 1 on the instrument's
// line V1 = slope × Vr + offset of the resolution (within the converters' rounding), falling
// off as a Gaussian whose full width at half maximum is a tenth of that optimum.
#include "sim/InstrumentSettings.h"

namespace sim {

// The V1 of the most counts at a retard voltage, in volts.
double optimumV1(const InstrumentSettings& settings, unsigned resolution, double retardVoltage);
double lensTransmission(const InstrumentSettings& settings, unsigned resolution, double retardVoltage, double v1);

}  // namespace sim

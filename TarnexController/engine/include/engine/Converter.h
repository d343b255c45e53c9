#pragma once
// Analyzer voltages and the converter words of the supply model the configuration
// names, and the lens settle time a read needs after a change of the voltages.
#include "controllercore/SpectrometerConfig.h"
#include "base/WinTypes.h"

namespace controller {

struct ConverterWords {
  LONG vr;
  LONG v1;
};

struct Voltages {
  double v0;
  double v1;
};

// Each product truncated toward zero.
ConverterWords VoltsToWords(const SpectrometerConfig& config, Voltages volts);
Voltages WordsToVolts(const SpectrometerConfig& config, ConverterWords words);

// Milliseconds to wait before counting when the voltages change from `previous` to `next`.
ULONG SettleTime(Voltages previous, Voltages next);

}  // namespace controller

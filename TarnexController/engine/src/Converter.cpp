/*
 * Converts analyzer voltages to converter words and back, and picks a settle time for a change of
 * voltage. Both conversions branch on the same supply type and range, so a calibration or offset
 * changed in one must change in the other.
 */
#include "engine/Converter.h"

#include <algorithm>

namespace controller {

namespace {

constexpr int SupplyQ41 = 0;
constexpr double Q46RangeZeroOffset = 100.0;

// Drops the fraction towards zero, so a round trip can lose just under one word.
LONG truncated(double value) { return static_cast<LONG>(value); }

}  // namespace

ConverterWords VoltsToWords(const SpectrometerConfig& config, Voltages volts) {
  const LONG v1 = truncated(volts.v1 * config.Cal_V1_Q41);
  if (config.SupplyType == SupplyQ41) return {truncated(volts.v0 * config.Cal_V0_Q41), v1};
  switch (config.SupplyRange) {
    case 0: return {truncated((volts.v0 + Q46RangeZeroOffset) * config.Cal_V0_300_Q46), v1};
    case 1: return {truncated(volts.v0 * config.Cal_V0_1500_Q46), v1};
    default: return {truncated(volts.v0 * config.Cal_V0_3000_Q46), v1};
  }
}

Voltages WordsToVolts(const SpectrometerConfig& config, ConverterWords words) {
  const double v1 = words.v1 / config.Cal_V1_Q41;
  if (config.SupplyType == SupplyQ41) return {words.vr / config.Cal_V0_Q41, v1};
  switch (config.SupplyRange) {
    case 0: return {words.vr / config.Cal_V0_300_Q46 - Q46RangeZeroOffset, v1};
    case 1: return {words.vr / config.Cal_V0_1500_Q46, v1};
    default: return {words.vr / config.Cal_V0_3000_Q46, v1};
  }
}

ULONG SettleTime(Voltages previous, Voltages next) {
  const float vr = static_cast<float>(next.v0);
  const float v1 = static_cast<float>(next.v1);
  // The larger signed change decides: going from 100 and 50 to 92 and 46 gives -4, and with e at
  // 46 the wait is 30 ms.
  const float m = std::max(vr - static_cast<float>(previous.v0), v1 - static_cast<float>(previous.v1));
  const float e = std::min(vr, v1);
  if (m > 10) return 200;
  if (m > 0) return 10;
  if (m == 0) return 0;
  if (m > -5) return e > 300 ? 20 : 30;
  if (m > -10) return e > 300 ? 30 : e > 200 ? 50 : 100;
  return e > 100 ? 1000 : e > 10 ? 5000 : 100;
}

}  // namespace controller

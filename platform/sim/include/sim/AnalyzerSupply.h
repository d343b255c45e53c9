#pragma once
// The analyzer supply board: assembles the retard-voltage (Vr) and lens-voltage
// (V1) converter words and the resolution from the command words it takes, and
// from them and the calibrations works out the energies the detector channels see.
#include <array>

#include "sim/InstrumentSettings.h"

namespace sim {

struct DetectorChannel {
  double bindingEnergy;  // eV, at the channel's centre
  double width;          // eV
  bool operator==(const DetectorChannel&) const = default;
};

class AnalyzerSupply {
 public:
  static constexpr unsigned channels = 128;
  // Channel offsets −64 to 63 from the detector's centre, in that order.
  using Channels = std::array<DetectorChannel, channels>;

  explicit AnalyzerSupply(const InstrumentSettings& settings) : settings_(settings) {}

  void take(WORD word);

  ULONG vrWord() const { return vr_; }
  ULONG v1Word() const { return v1_; }
  unsigned resolution() const { return resolution_; }
  unsigned rangeBits() const { return rangeBits_; }
  double passEnergy() const { return settings_.passEnergy[resolution_]; }
  // Volts, by the supply model and, on a Q46, the range bits it was given.
  double retardVoltage() const;
  Channels detectorChannels() const;

 private:
  bool q46() const { return settings_.supplyType == 2; }
  void takeResolution(BYTE bits);

  const InstrumentSettings& settings_;
  ULONG vr_ = 0;
  ULONG v1_ = 0;
  unsigned resolution_ = 2;  // at power-up
  unsigned rangeBits_ = 3;
  BYTE lastCommand_ = 0;
};

}  // namespace sim

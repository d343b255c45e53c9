#include "sim/AnalyzerSupply.h"

#include <cmath>

namespace sim {

void AnalyzerSupply::take(WORD word) {
  const BYTE command = static_cast<BYTE>(word >> 8);
  const ULONG low = word & 0xFF;
  switch (command) {
    case 0x84: vr_ = q46() ? (vr_ & ~0x3FCu) | (low << 2) : (vr_ & ~0xFFu) | low; break;
    case 0x85: vr_ = q46() ? (vr_ & ~0x3FC00u) | (low << 10) : (vr_ & 0xFFu) | (low << 8); break;
    case 0x86:
      // On a Q46 the word after the second Vr word completes Vr; on its own it sets resolution 4.
      if (q46() && lastCommand_ == 0x85) {
        vr_ = (vr_ & ~3u) | ((low >> 2) & 3);
        rangeBits_ = low & 3;
      } else if (q46()) {
        resolution_ = 4;
      } else {
        takeResolution(static_cast<BYTE>(low));
      }
      break;
    case 0x8A:
      if (q46()) takeResolution(static_cast<BYTE>(low));
      break;
    case 0x88: v1_ = (v1_ & ~0xFFu) | low; break;
    case 0x89: v1_ = (v1_ & 0xFFu) | (low << 8); break;
    default: break;
  }
  lastCommand_ = command;
}

void AnalyzerSupply::takeResolution(BYTE bits) {
  switch (bits) {
    case 0x08: resolution_ = 0; break;
    case 0x04: resolution_ = 1; break;
    case 0x02: resolution_ = 2; break;
    case 0x01: resolution_ = 3; break;
    default: break;
  }
}

double AnalyzerSupply::retardVoltage() const {
  if (!q46()) return vr_ / settings_.calV0Q41;
  switch (rangeBits_) {
    case 3: return vr_ / settings_.calV0Q46[0] - 100.0;
    case 2: return vr_ / settings_.calV0Q46[1];
    default: return vr_ / settings_.calV0Q46[2];
  }
}

AnalyzerSupply::Channels AnalyzerSupply::detectorChannels() const {
  const double centre = settings_.photonEnergy - passEnergy() - retardVoltage();
  const auto& [k3, k2, k1] = settings_.channelCoefficients[resolution_];
  auto energy = [centre, k1 = k1, k2 = k2, k3 = k3](double c) { return centre + c * (k1 + c * (k2 + c * k3)); };
  Channels result;
  for (unsigned i = 0; i < channels; ++i) {
    // Channel c lies between boundaries c and c + 1, as the controller's merge takes it.
    const double low = energy(static_cast<double>(i) - 64);
    const double high = energy(static_cast<double>(i) - 63);
    result[i] = {(low + high) / 2, std::abs(high - low)};
  }
  return result;
}

}  // namespace sim

#pragma once
// How the simulated instrument is built: where its boards sit on the port bus, the
// supply model, and the calibrations that turn analyzer words into the energies the
// detector channels see. The defaults are those of a fresh configuration.
#include <array>
#include <cstdint>

#include "base/WinTypes.h"

namespace sim {

// The simulated instrument's own key under HKEY_LOCAL_MACHINE: the sample it looks at and
// what it truly is where that differs from its configuration.
inline constexpr const char* simulationKey = "SOFTWARE\\Corvane\\Tarnex\\Simulation";

struct InstrumentSettings {
  // As in the driver's "Parameters" key.
  ULONG counterBase = 640;
  ULONG supplyBase = 704;
  ULONG accessoryBase = 768;
  BYTE counterControlIdle = 0;
  BYTE supplyControlIdle = 16;
  BYTE accessoryControlIdle = 16;
  ULONG interruptLine = 10;
  ULONG supplyType = 0;  // 0 Q41, 1 Q41B, 2 Q46

  // As in the instrument configuration.
  double photonEnergy = 1486.6;
  double calV0Q41 = 40.0;
  std::array<double, 3> calV0Q46 = {640.0, 163.9, 80.0};  // supply ranges 0, 1, 2
  std::array<double, 5> passEnergy = {32.1926819564579, 59.7074726431291, 111.0, 163.1, 16.0};
  // Channel energy offset k3·c³ + k2·c² + k1·c per resolution, as {k3, k2, k1}.
  std::array<std::array<double, 3>, 5> channelCoefficients = {
      {{0, 0, 3.64117916327029 / 128}, {0, 0, 8.0 / 128}, {0, 0, 15.3 / 128}, {0, 0, 21.5 / 128}, {0, 0, 1.45 / 128}}};

  // The lens: every count is multiplied by its transmission at the V1 the supply sets (see
  // LensTransmission.h). A board set built from the registry has it; a bare one counts as if
  // V1 always lay on the line.
  bool lensTransmission = false;
  double calV1Q41 = 40.0;
  // V1 = slope × Vr + offset of the most counts, per resolution.
  std::array<double, 5> v1Slope = {0.423228, 0.442913, 0.492126, 0.511811, 0.5};
  std::array<double, 5> v1Offset = {60.5, 84.015748, 142.721457, 217.363701, 100.0};

  // Counts per second of every detector channel whatever reaches it; a board set built from the
  // registry has them, a bare one counts only electrons.
  double darkCountRate = 0;

  // Seed of the counting noise.
  std::uint64_t seed = 1;

  // The settings of the machine's registry; a value that is missing or unreadable keeps its default.
  // The supply constants and the lens are the simulation key's, else the configuration's.
  static InstrumentSettings fromRegistry();
};

}  // namespace sim

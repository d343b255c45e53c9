#pragma once
// The analyzer values every detector object of the process shares: the current
// resolution and its lens constants, the spot offset, dwell, reference energy and the
// voltages of the read started last. Any thread reads and writes them without a lock.
#include <atomic>

#include "base/WinTypes.h"

namespace controller {

struct AnalyzerState {
  std::atomic<USHORT> resolution;
  std::atomic<double> passEnergy;
  std::atomic<double> v1Slope;
  std::atomic<double> v1Offset;
  std::atomic<double> spotOffset;
  std::atomic<LONG> dwell;
  std::atomic<double> referenceEnergy;
  std::atomic<float> previousVr;
  std::atomic<float> previousV1;
};

// Starts with resolution 2 and the configuration's values of it.
AnalyzerState& analyzerState();

// The lens constants of resolution `index` (0 … 4) become the current ones.
void selectResolution(USHORT index);

}  // namespace controller

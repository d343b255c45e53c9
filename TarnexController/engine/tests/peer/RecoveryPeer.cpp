// A program that starts a scanned accumulation on the simulated instrument and, once
// the second scan has begun, says "ready" and waits to be killed. Its machine root is
// the one TARNEX_ROOT names.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/AnalyzerState.h"
#include "engine/MergeScan.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/VirtualClock.h"

int main() {
  using namespace controller;
  kernel::VirtualClock clock(1000);
  SimulatedDriver driver;
  if (driver.status() != STATUS_SUCCESS) return 1;
  analyzerState().dwell = 50;
  MergeScan scan(scannedRequest(3, 60, 275, 20));
  while (scan.ScansDone() < 1 || scan.Reads() < 200) clock.advance(10);
  if (!std::filesystem::exists(RecoveryFilePath())) return 2;
  std::printf("ready %lu\n", static_cast<unsigned long>(scan.Reads()));
  std::fflush(stdout);
  for (;;) pause();
}

// A program that starts a scanned accumulation on the simulated instrument and, once
// the second scan has begun, says "ready" and waits to be killed. Its machine root is
// the one TARNEX_ROOT names.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Acqdrv/Acqdrv.h"
#include "AnalyzerState.h"
#include "MergeScan.h"
#include "kernel/PortIo.h"
#include "kernel/VirtualClock.h"
#include "kernel/Window.h"
#include "sim/SimulatedInstrument.h"

int main() {
  using namespace controller;
  kernel::VirtualClock clock(1000);
  kernel::installBoards(std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry()));
  NTSTATUS status;
  auto driver =
      kernel::loadDriver(DriverEntry, "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\acqdrv", status);
  if (status != STATUS_SUCCESS) return 1;
  analyzerState().dwell = 50;
  AccumulationRequest request;
  request.count = 3;
  request.npts = 60;
  request.lowbe = 275;
  request.ww = 20;
  request.resolution = 2;
  MergeScan scan(request);
  while (scan.ScansDone() < 1 || scan.Reads() < 200) clock.advance(10);
  if (!std::filesystem::exists(RecoveryFilePath())) return 2;
  std::printf("ready %lu\n", static_cast<unsigned long>(scan.Reads()));
  std::fflush(stdout);
  for (;;) pause();
}

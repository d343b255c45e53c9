// The acquisition engine's cost: merging one read into spectrum cells, and the work an
// accumulation does per read on top of the driver when the count itself takes no time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>

#include "Acqdrv/Acqdrv.h"
#include "AnalyzerState.h"
#include "MergeScan.h"
#include "kernel/PortIo.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/SimulatedInstrument.h"
#include "testing/TempMachineRoot.h"

namespace controller {
namespace {

// Channels two cells wide (256 partial cells), with or without signature correction.
void BM_MergeRead(benchmark::State& state) {
  const MergeTable table = ComputeMergeC(ChannelPositions(CoefficientSet{0, 0, 0.25}, false), 0.125);
  DetectorSignature signature;
  signature.fill(1.01);
  const MergeOptions options{true, {2, 126}, state.range(0) ? &signature : nullptr};
  SpectrumBuffer spectrum(table.highestOffset - table.lowestOffset + 4, 2 - table.lowestOffset);
  std::uint16_t counts[kDetectorChannels];
  std::iota(std::begin(counts), std::end(counts), 100);
  for (auto _ : state) {
    MergeRead(table, counts, options, spectrum, 0);
    benchmark::DoNotOptimize(spectrum.values().data());
  }
  state.SetLabel("goal <= 1000 ns per read");
}
BENCHMARK(BM_MergeRead)->Arg(0)->Arg(1);

// 1,000 points × 10 scans on a virtual clock, where a dwell costs no time (the counter board
// needs one of at least 1 ms): the time per read is the engine's and the driver's.
void BM_ScannedAccumulation(benchmark::State& state) {
  testing::TempMachineRoot root;
  auto parameters =
      registry::Key::create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\acqdrv\\Acqdrv0\\Parameters");
  parameters.writeString("BufferMemoryType", "Q72");
  for (auto [name, value] : {std::pair{"InterruptNumber", 10},
                             {"GPIO12Base", 640},
                             {"GPIO13Base", 704},
                             {"GPIO14Base", 768},
                             {"Ctl12Null", 0},
                             {"Ctl13Null", 16},
                             {"Ctl14Null", 16}})
    parameters.writeDword(name, static_cast<DWORD>(value));
  kernel::VirtualClock clock(1000);
  kernel::installBoards(std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry()));
  NTSTATUS status;
  auto driver =
      kernel::loadDriver(DriverEntry, "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\acqdrv", status);
  analyzerState().dwell = 1;
  AccumulationRequest request;
  request.count = 10;
  request.npts = 1000;
  request.lowbe = 200;
  request.ww = 100;
  request.resolution = 2;
  ULONG reads = 0;
  std::chrono::duration<double, std::micro> spent{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    MergeScan scan(request);
    while (!scan.Finished()) clock.advance(1000);
    spent += std::chrono::steady_clock::now() - start;
    reads += scan.Reads();
    if (scan.GetState() != Idle)
      state.SkipWithError(("the scan ended in state " + std::to_string(scan.GetState())).c_str());
  }
  state.counters["us_per_read"] = spent.count() / reads;
  state.SetLabel("goal <= 50 us per read");
  kernel::unloadDriver(driver);
  kernel::installBoards(nullptr);
  analyzerState().dwell = 200;
}
BENCHMARK(BM_ScannedAccumulation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace controller

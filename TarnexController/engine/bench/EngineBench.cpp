// The acquisition engine's cost: merging one read into spectrum cells, and the work an
// accumulation does per read on top of the driver when the count itself takes no time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>

#include "engine/AnalyzerState.h"
#include "engine/MergeScan.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/VirtualClock.h"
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
  acqdrv_test::writeFreshParameters();
  kernel::VirtualClock clock(1000);
  SimulatedDriver driver;
  analyzerState().dwell = 1;
  const AccumulationRequest request = scannedRequest(10, 1000, 200, 100);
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
  analyzerState().dwell = 200;
}
BENCHMARK(BM_ScannedAccumulation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace controller

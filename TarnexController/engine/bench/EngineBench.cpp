// The acquisition engine's cost: merging one read into spectrum cells, and the work an
// accumulation does per read on top of the driver when the count itself takes no time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <thread>

#include "engine/AnalyzerState.h"
#include "controllercore/ConfigEntries.h"
#include "engine/MergeScan.h"
#include "enginetesting/SimulatedDriver.h"
#include "engine/XAccumulator.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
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

// The shortest dwell the driver accepts, in ms.
constexpr DWORD ShortestDwell = 1;

// Runs accumulations of the shortest dwell over simulated boards until each finishes, on the
// virtual clock or the real one, and counts the time per read.
class AccumulationRun {
 public:
  explicit AccumulationRun(bool virtualTime) {
    // One machine root for the process: the configuration read first keeps its recovery path.
    static testing::TempMachineRoot root;
    acqdrv_test::writeFreshParameters();
    // The real clock would wait out the resolution settle of a fresh start (12 s) first.
    if (virtualTime)
      clock_.emplace(1000);
    else
      registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Parameters)).writeDword("MsResSettleTime", 0);
    driver_.emplace();
    analyzerState().dwell = ShortestDwell;
  }
  ~AccumulationRun() { analyzerState().dwell = 200; }

  void run(benchmark::State& state, XAccumulatorBase& accumulator) {
    const auto start = std::chrono::steady_clock::now();
    while (!accumulator.Finished()) {
      if (clock_)
        clock_->advance(1000);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    spent_ += std::chrono::steady_clock::now() - start;
    reads_ += accumulator.Reads();
    if (accumulator.GetState() != Idle)
      state.SkipWithError(("the run ended in state " + std::to_string(accumulator.GetState()) + " after " +
                           std::to_string(accumulator.Reads()) +
                           " reads: " + accumulator.Failure().value_or("a read failed"))
                              .c_str());
  }
  double microsecondsPerRead() const { return spent_.count() / reads_; }

 private:
  std::optional<kernel::VirtualClock> clock_;
  std::optional<SimulatedDriver> driver_;
  std::chrono::duration<double, std::micro> spent_{};
  ULONG reads_ = 0;
};

// Scans of 1,000 points on the virtual clock, where a dwell costs no time: the time per read is
// the engine's and the driver's with the thread switches the clock makes. On the real clock
// each step waits for the lenses to settle (10 ms up, 20 to 30 ms down at these energies)
// before its dwell, so one scan of 100 points shows the pace.
void BM_ScannedAccumulation(benchmark::State& state, bool virtualTime, LONG scans, std::int32_t npts,
                            const char* goal) {
  AccumulationRun run(virtualTime);
  for (auto _ : state) {
    MergeScan scan(scannedRequest(scans, npts, 200, 100));
    run.run(state, scan);
  }
  state.counters["us_per_read"] = run.microsecondsPerRead();
  state.SetLabel(goal);
}
BENCHMARK_CAPTURE(BM_ScannedAccumulation, VirtualClock, true, 10, 1000, "goal <= 50 us per read")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ScannedAccumulation, RealClock, false, 1, 100, "no goal: the settle times set the pace")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 2,000 reads at one centre on the real clock: no lens settles, so the time beyond the dwell
// is the engine's and the driver's.
void BM_UnscannedReadsRealClock(benchmark::State& state) {
  AccumulationRun run(false);
  for (auto _ : state) {
    AccumulationRequest request;
    request.count = 2000;
    request.resolution = 2;
    request.centerbe = 284.8;
    XAccumulator reads(request);
    run.run(state, reads);
  }
  state.counters["us_per_read"] = run.microsecondsPerRead();
  state.counters["us_beyond_dwell"] = run.microsecondsPerRead() - ShortestDwell * 1000.0;
  state.SetLabel("goal <= 50 us per read beyond the dwell");
}
BENCHMARK(BM_UnscannedReadsRealClock)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace controller

// The acquisition engine's cost: merging one read into spectrum cells, and the work an
// accumulation does per read on top of the driver when the count itself takes no time.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/AnalyzerState.h"
#include "controllercore/ConfigEntries.h"
#include "engine/MergeScan.h"
#include "enginetesting/SimulatedDriver.h"
#include "engine/XAccumulator.h"
#include "kernel/Clock.h"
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
  sim::SimulatedInstrument& boards() { return driver_->boards(); }

 private:
  std::optional<kernel::VirtualClock> clock_;
  std::optional<SimulatedDriver> driver_;
  std::chrono::duration<double, std::micro> spent_{};
  ULONG reads_ = 0;
};

// Scans on the virtual clock, where a dwell costs no time: the time per read is the engine's, the
// driver's and the simulated boards' with the thread switches the clock makes. Points 0.1 eV apart.
void BM_ScannedAccumulationVirtualClock(benchmark::State& state) {
  AccumulationRun run(true);
  const auto npts = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    MergeScan scan(scannedRequest(10, npts, 200, npts / 10.0));
    run.run(state, scan);
  }
  state.counters["us_per_read"] = run.microsecondsPerRead();
  state.SetLabel("goal <= 50 us per read");
}
BENCHMARK(BM_ScannedAccumulationVirtualClock)
    ->ArgName("points_x10_scans")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// On the real clock each step waits for the lenses to settle (10 ms up, 20 to 30 ms down at these
// energies) before its dwell, so one scan of 100 points shows the pace.
void BM_ScannedAccumulationRealClock(benchmark::State& state) {
  AccumulationRun run(false);
  for (auto _ : state) {
    MergeScan scan(scannedRequest(1, 100, 200, 100));
    run.run(state, scan);
  }
  state.counters["us_per_read"] = run.microsecondsPerRead();
  state.SetLabel("no goal: the settle times set the pace");
}
BENCHMARK(BM_ScannedAccumulationRealClock)->Unit(benchmark::kMillisecond)->Iterations(1);

AccumulationRequest unscannedRequest(LONG reads) {
  AccumulationRequest request;
  request.count = reads;
  request.resolution = 2;
  request.centerbe = 284.8;
  return request;
}

using Micro = std::chrono::duration<double, std::micro>;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The time one busy-wait of the port protocol takes on this machine, in µs: the median of runs of them.
double stallMicroseconds(ULONG microseconds) {
  std::vector<double> runs;
  for (int run = 0; run < 21; ++run) {
    constexpr int calls = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) KeStallExecutionProcessor(microseconds);
    runs.push_back(Micro(std::chrono::steady_clock::now() - start).count() / calls);
  }
  return median(runs);
}

// How late on this machine a thread that sleeps to a tick of the millisecond clock, as the count's
// timer does, wakes, in µs: the median of many such sleeps.
double timerWakeMicroseconds() {
  using std::chrono::steady_clock;
  prctl(PR_SET_TIMERSLACK, 1UL);
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  std::vector<double> late;
  for (int i = 0; i < 500; ++i) {
    const auto tick = std::chrono::ceil<std::chrono::milliseconds>(steady_clock::now());
    never.wait_until(lock, tick);
    late.push_back(Micro(steady_clock::now() - tick).count());
  }
  return median(late);
}

// The boards' busy-waits per read, in µs: two of 10 µs for each strobed word write, two of 1 µs for
// each word of the read-out and two of 5 µs for each completion, as the port protocol asks, each as
// long as it takes here. Counted over a journalled run of a few reads.
double boardWaitsPerRead(sim::SimulatedInstrument& boards) {
  boards.clearJournal();
  boards.setJournalling(true);
  AccumulationRequest request = unscannedRequest(20);
  XAccumulator reads(request);
  while (!reads.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  boards.setJournalling(false);
  const double write = 2 * stallMicroseconds(10), word = 2 * stallMicroseconds(1),
               completion = 2 * stallMicroseconds(5);
  double microseconds = 0;
  int counts = 0;
  for (const auto& event : boards.events()) {
    switch (event.kind) {
      case sim::BoardEvent::Kind::Latched: microseconds += write; break;
      case sim::BoardEvent::Kind::ReadOut: microseconds += word; break;
      case sim::BoardEvent::Kind::Interrupt:
        microseconds += completion;
        ++counts;
        break;
    }
  }
  boards.clearJournal();
  return microseconds / counts;
}

// Reads at one centre on the real clock (no lens settles), watched from this thread: a read is
// merged just after the next one has started counting, and a count ends on the kernel's
// millisecond clock, at the tick its dwell ends. What passes from that tick until the next read
// has been started again is the time beyond the dwell. Less the boards' busy-waits and the
// machine's own lateness in waking a thread at a tick, it is the software's: the median of the
// reads, leaving out those merged too close to a tick to tell their count's tick.
void BM_UnscannedReadsRealClock(benchmark::State& state) {
  using std::chrono::steady_clock;
  AccumulationRun run(false);
  const double boardWaits = boardWaitsPerRead(run.boards());
  const double timerWake = timerWakeMicroseconds();
  const auto reads = static_cast<LONG>(state.range(0));
  std::vector<double> beyond;
  for (auto _ : state) {
    AccumulationRequest request = unscannedRequest(reads);
    XAccumulator accumulation(request);
    ULONG seen = accumulation.Reads();
    std::optional<steady_clock::time_point> started;
    while (!accumulation.Finished()) {
      const ULONG now = accumulation.Reads();
      if (now == seen) {
        _mm_pause();  // leaves the core to a thread of the read beside this one
        continue;
      }
      const auto merged = steady_clock::now();
      if (now == seen + 1 && started) {
        const auto tick =
            std::chrono::floor<std::chrono::milliseconds>(*started) + std::chrono::milliseconds(ShortestDwell);
        beyond.push_back(Micro(merged - tick).count());
      }
      seen = now;
      const Micro intoTick = merged - std::chrono::floor<std::chrono::milliseconds>(merged);
      started = intoTick.count() > 20 ? std::optional(merged) : std::nullopt;
    }
  }
  if (beyond.size() < 10) {
    state.SkipWithError("too few reads were timed");
    return;
  }
  const double beyondDwell = median(beyond);
  state.counters["reads_timed"] = static_cast<double>(beyond.size());
  state.counters["us_beyond_dwell"] = beyondDwell;
  state.counters["us_board_waits"] = boardWaits;
  state.counters["us_timer_wake"] = timerWake;
  state.counters["us_software"] = beyondDwell - boardWaits - timerWake;
  state.SetLabel("goal: median us_software <= 50 us per read");
}
BENCHMARK(BM_UnscannedReadsRealClock)
    ->ArgName("reads")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace controller

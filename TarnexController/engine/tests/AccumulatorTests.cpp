/*
 * Tests scanned runs (MergeScan) and unscanned runs (XAccumulator) from request to final state,
 * against simulated boards. Each test builds an accumulator, whose thread makes progress only as
 * runUntil moves the virtual clock, and then compares its state, spectrum, callbacks and files
 * with what the request calls for. Callbacks arrive as messages to the test thread, so tests pump
 * before they count them. A run has to be brought to its end before its accumulator is destroyed,
 * either by letting it finish or through stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/AnalyzerState.h"
#include "enginetesting/EngineFixture.h"
#include "engine/MergeScan.h"
#include "engine/XAccumulator.h"
#include "fs/MachineRoot.h"

namespace controller {
namespace {

// A count of 0 asks for a run without a read target. The energy range is left out, because the
// XAccumulator constructor works it out from centerbe.
AccumulationRequest unscannedRequest(LONG reads, USHORT flags = 0, double centerbe = 284.8) {
  AccumulationRequest request;
  request.correctionFlags = flags;
  request.count = reads;
  request.resolution = 2;
  request.centerbe = centerbe;
  return request;
}

// What an accumulator handed to this thread.
struct Events {
  std::vector<std::int32_t> halfScans;
  int completed = 0;
  int failed = 0;

  void watch(XAccumulatorBase& accumulator) {
    accumulator.SetOnComplete([this](XAccumulatorBase&) { ++completed; });
    accumulator.SetOnFailure([this](XAccumulatorBase&) { ++failed; });
  }
  void watch(MergeScan& scan) {
    // The cast picks the base overload, which registers the completion and failure callbacks;
    // without it this function would call itself endlessly.
    watch(static_cast<XAccumulatorBase&>(scan));
    scan.SetOnHalfScanComplete(
        [this](MergeScan&, std::int32_t count, const std::vector<std::int32_t>&) { halfScans.push_back(count); });
  }
};

class AccumulatorTest : public EngineTest {
 protected:
  AccumulatorTest() {
    startDriver();
    // A shorter dwell than the 200 ms of the fixture, so that runs need less virtual time.
    analyzerState().dwell = 50;
  }

  // Both parts are needed: the thread must have ended, and the state must have left Active and
  // Paused for one that tells how the run went.
  bool finished(const XAccumulatorBase& accumulator) const {
    return accumulator.Finished() && accumulator.GetState() != Active && accumulator.GetState() != Paused;
  }
  bool runToEnd(XAccumulatorBase& accumulator) {
    return runUntil([&] { return finished(accumulator); });
  }
  // The thread must have ended before the accumulator goes: nothing moves a virtual clock then.
  bool stop(XAccumulatorBase& accumulator) {
    accumulator.StopAccumulation();
    return runToEnd(accumulator);
  }
  std::vector<std::int32_t> spectrum(XAccumulatorBase& accumulator) {
    std::vector<std::int32_t> points(accumulator.Npts());
    accumulator.GetSpectrum(points.data(), accumulator.Npts());
    return points;
  }
  // A debug dump of the program folder; the operator's data folder has none.
  std::filesystem::path dumpFile(const char* name) const {
    EXPECT_FALSE(std::filesystem::exists(fs::dataFolder() / name));
    return fs::programFolder() / name;
  }
};

// One scan is two half scans, and the last half is reported as the completion instead. One scan
// therefore expects {1}, and three scans expect 1 to 5.
TEST_F(AccumulatorTest, AScannedRunPostsEachHalfScanButTheLastThenCompletes) {
  for (LONG scans : {1, 3}) {
    SCOPED_TRACE(scans);
    Events events;
    MergeScan scan(scannedRequest(scans));
    events.watch(scan);
    ASSERT_TRUE(runToEnd(scan));
    // The run can end with its last callbacks still queued for this thread; they have to be run
    // before the events are counted.
    pump();
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 1; i < 2 * scans; ++i) expected.push_back(i);
    EXPECT_EQ(events.halfScans, expected);
    EXPECT_EQ(events.completed, 1);
    EXPECT_EQ(events.failed, 0);
    EXPECT_EQ(scan.GetState(), Idle);
    EXPECT_EQ(scan.ScansDone(), static_cast<ULONG>(scans));
    // A run that completes removes its recovery file, since nothing is left to recover.
    EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
    EXPECT_TRUE(std::filesystem::exists(dumpFile("spectrum.txt")));
  }
}

TEST_F(AccumulatorTest, AScannedRunOverCarbonOneSShowsThePeakAtItsBindingEnergy) {
  MergeScan scan(scannedRequest(1, 120, 275, 20));
  ASSERT_TRUE(runToEnd(scan));
  // Delivered highest index first: element j is point npts − 1 − j.
  const auto points = spectrum(scan);
  const auto top = std::max_element(points.begin(), points.end()) - points.begin();
  // Turns an element back into an energy. With 120 points over 20 eV a step is about 0.17 eV, so
  // 284.8 eV lies some 58 or 59 steps above 275, and the tolerance of 0.3 eV is less than two
  // steps.
  const double peak = scan.GetLowbe() + (scan.Npts() - 1 - top) * scan.Stepsize();
  EXPECT_NEAR(peak, 284.8, 0.3);
  // The last element is the point of lowest energy, away from the peak. Taking at least 1 for it
  // keeps the bound at 5 when that point has no counts.
  EXPECT_GT(points[top], 5 * std::max(1, points.back()));
}

TEST_F(AccumulatorTest, StoppingAScannedRunInItsSecondScanEndsItWithoutCompletion) {
  Events events;
  MergeScan scan(scannedRequest(3));
  events.watch(scan);
  // Waiting for one finished scan out of three places the stop inside the run, at a moment when a
  // recovery file exists that the stop then has to remove.
  ASSERT_TRUE(runUntil([&] { return scan.ScansDone() >= 1; }));
  EXPECT_TRUE(std::filesystem::exists(RecoveryFilePath()));
  ASSERT_TRUE(stop(scan));
  pump();
  EXPECT_EQ(scan.GetState(), RunTerminated);
  EXPECT_EQ(events.completed, 0);
  EXPECT_EQ(events.failed, 0);
  EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
  EXPECT_TRUE(std::filesystem::exists(dumpFile("spectrum.txt")));
}

TEST_F(AccumulatorTest, PausingAndResumingAScannedRunGivesTheSpectrumOfAnUninterruptedOne) {
  std::vector<std::int32_t> uninterrupted;
  {
    MergeScan scan(scannedRequest(2, 60));
    ASSERT_TRUE(runToEnd(scan));
    uninterrupted = spectrum(scan);
  }
  // New boards and zeroed previous voltages give the second run the same start as the first;
  // otherwise the two spectra could not be compared point for point.
  stopDriver();
  startDriver();
  analyzerState().previousVr = 0.0f;
  analyzerState().previousV1 = 0.0f;
  MergeScan scan(scannedRequest(2, 60));
  ASSERT_TRUE(runUntil([&] { return scan.Reads() >= 30; }, 600000, 10));
  scan.SetPaused(Paused);
  EXPECT_EQ(scan.GetState(), Paused);
  const ULONG reads = scan.Reads();
  clock_.advance(5000);
  // A read already under way when the pause is set may still be merged, hence one more at most,
  // although 5000 ms is time for many reads at a dwell of 50 ms.
  EXPECT_LE(scan.Reads(), reads + 1);
  scan.SetPaused(Active);
  ASSERT_TRUE(runToEnd(scan));
  EXPECT_EQ(spectrum(scan), uninterrupted);
}

// With the interrupt silenced no read can finish. Two failed tries followed by a good one must end
// in Idle, while three failures must end in IOError with one failure callback and no counts.
TEST_F(AccumulatorTest, TheFirstReadOfAScanIsTriedThreeTimes) {
  struct Case {
    int failures;
    LONG state;
  };
  for (const Case c : {Case{2, Idle}, Case{3, IOError}}) {
    SCOPED_TRACE(c.failures);
    boards_->setJournalling(true);
    // Both cases use the same boards, so the starts journalled by the first must not be counted in
    // the second.
    boards_->clearJournal();
    boards_->silenceInterrupt(true);
    Events events;
    MergeScan scan(scannedRequest(1));
    events.watch(scan);
    // Each read starts the counter twice: to count, and to end the count.
    auto starts = [&] {
      const auto journal = boards_->events();
      return std::count_if(journal.begin(), journal.end(), [](const sim::BoardEvent& e) {
        return e.kind == sim::BoardEvent::Kind::Latched && e.board == sim::Board::Counter &&
               e.word == sim::CounterBoard::startCommand;
      });
    };
    if (c.failures < 3) {
      // Two failed reads make four starts, and the fifth (2 × 2 + 1) begins the third try. The
      // interrupt is given back at that point, so this try succeeds.
      ASSERT_TRUE(runUntil([&] { return starts() == 2 * c.failures + 1; }, 600000, 10));
      boards_->silenceInterrupt(false);
    }
    ASSERT_TRUE(runToEnd(scan));
    pump();
    EXPECT_EQ(scan.GetState(), c.state);
    EXPECT_EQ(events.failed, c.state == IOError ? 1 : 0);
    EXPECT_EQ(events.completed, c.state == Idle ? 1 : 0);
    if (c.state == IOError) {
      EXPECT_EQ(scan.Reads(), 0u);
      EXPECT_EQ(starts(), 2 * 3);
      for (std::int32_t point : spectrum(scan)) EXPECT_EQ(point, 0);
    }
    boards_->silenceInterrupt(false);
  }
}

// A channel is 15.3 / 128 = 0.1195 eV wide. Without dither the range begins 64 channels below the
// centre, at 277.15 eV; with dither it has 124 points and begins 62 channels below, at about
// 277.39 eV.
TEST_F(AccumulatorTest, AnUnscannedRunCoversTheDetectorOrTheFourPointsLessThatDitherCovers) {
  const double width = 15.3 / 128;
  struct Case {
    USHORT flags;
    std::int32_t npts;
    double lowbe;
  };
  for (const Case c : {Case{0, 128, 284.8 - 64 * width}, Case{Dither, 124, 284.8 - 62 * width}}) {
    AccumulationRequest request = unscannedRequest(5, c.flags);
    // The constructor writes npts, lowbe and ww into the request it is given, which is why the
    // request is a named variable and is examined afterwards.
    XAccumulator accumulator(request);
    EXPECT_EQ(request.npts, c.npts);
    EXPECT_NEAR(request.lowbe, c.lowbe, 1e-9);
    EXPECT_NEAR(request.ww / request.npts, width, 1e-12);
    EXPECT_EQ(accumulator.IsDithering(), c.flags == Dither);
    EXPECT_NEAR(accumulator.GetLowbe(), c.lowbe, 1e-9);
    ASSERT_TRUE(runToEnd(accumulator));
  }
}

TEST_F(AccumulatorTest, AnUnscannedRunWithAReadTargetMergesThatManyReadsAndCompletes) {
  Events events;
  AccumulationRequest request = unscannedRequest(5);
  XAccumulator accumulator(request);
  events.watch(accumulator);
  ASSERT_TRUE(runToEnd(accumulator));
  pump();
  EXPECT_EQ(accumulator.Reads(), 5u);
  EXPECT_EQ(accumulator.GetState(), Idle);
  EXPECT_EQ(events.completed, 1);
  // Pausing acts only on a run that is still going; a finished one keeps its final state.
  accumulator.SetPaused(Paused);
  EXPECT_EQ(accumulator.GetState(), Idle);
}

TEST_F(AccumulatorTest, AnUnscannedRunWithoutTargetGoesOnUntilStoppedAndATargetCanBeMovedOut) {
  Events events;
  AccumulationRequest request = unscannedRequest(0);
  XAccumulator accumulator(request);
  events.watch(accumulator);
  ASSERT_TRUE(runUntil([&] { return accumulator.Reads() >= 20; }));
  EXPECT_EQ(accumulator.GetState(), Active);
  // A target has to lie beyond the reads already merged. After 20 reads, −1 and 20 are refused
  // while 24 is accepted, and the run then ends at exactly 24.
  EXPECT_FALSE(accumulator.SetTarget(-1));
  const ULONG done = accumulator.Reads();
  EXPECT_FALSE(accumulator.SetTarget(static_cast<LONG>(done)));
  ASSERT_TRUE(accumulator.SetTarget(static_cast<LONG>(done + 4)));
  ASSERT_TRUE(runToEnd(accumulator));
  pump();
  EXPECT_EQ(accumulator.Reads(), done + 4);
  EXPECT_EQ(events.completed, 1);
}

RecoveryImage readRecovery() {
  const auto bytes = ReadRecoveryFile(RecoveryFilePath());
  return DecodeRecovery(bytes);
}

// With an interval of 3 the file is written at 0, 3, 6 and 9 reads, and the test stops looking
// once 10 are merged. The write at 0 means that a file exists before there are any counts to lose.
TEST_F(AccumulatorTest, AnUnscannedRunWritesTheRecoveryFileBeforeItsFirstMergeAndEveryNReads) {
  SpectrometerConfig config;
  config.UnscannedRecoveryWriteEveryNReads = 3;
  replaceSpectrometerConfig(config);
  AccumulationRequest request = unscannedRequest(0);
  XAccumulator accumulator(request);
  std::vector<std::uint32_t> written;
  ASSERT_TRUE(runUntil(
      [&] {
        if (std::filesystem::exists(RecoveryFilePath())) {
          const std::uint32_t reads = readRecovery().reads;
          // Keeps a count only when it differs from the last one seen. The clock moves by 10 ms
          // between looks and a read dwells for 50 ms, so no write falls between two looks.
          if (written.empty() || written.back() != reads) written.push_back(reads);
        }
        return accumulator.Reads() >= 10;
      },
      600000, 10));
  EXPECT_EQ(written, (std::vector<std::uint32_t>{0, 3, 6, 9}));
  // A read error leaves the file for the recovery inquiry.
  boards_->silenceInterrupt(true);
  ASSERT_TRUE(runToEnd(accumulator));
  EXPECT_EQ(accumulator.GetState(), IOError);
  EXPECT_TRUE(std::filesystem::exists(RecoveryFilePath()));
}

// An interval of 0 switches the recovery file off, including the write before the first merge. The
// check is made on each step of the clock, so a file that came and went between reads would show
// too.
TEST_F(AccumulatorTest, AnUnscannedRunWithoutRecoveryIntervalNeverWritesTheFile) {
  SpectrometerConfig config;
  config.UnscannedRecoveryWriteEveryNReads = 0;
  replaceSpectrometerConfig(config);
  AccumulationRequest request = unscannedRequest(0);
  XAccumulator accumulator(request);
  ASSERT_TRUE(runUntil([&] {
    EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
    return accumulator.Reads() >= 10;
  }));
  ASSERT_TRUE(stop(accumulator));
}

// The recovery write fails on the accumulation thread: the run ends as by a read error, with the reason kept.
TEST_F(AccumulatorTest, ARecoveryFileThatCannotBeWrittenEndsTheRunInItsIOErrorState) {
  SpectrometerConfig config;
  // The folder "missing" does not exist, so opening the file for writing fails.
  const std::string unwritable = (machineRootPath() / "missing" / "_sp_rcv.dat").string();
  std::copy(unwritable.begin(), unwritable.end(), config.recovery_file_path.begin());
  replaceSpectrometerConfig(config);
  // The first pass takes an unscanned run and the second a scanned one, because each kind writes
  // its recovery file in its own course.
  for (int scanned = 0; scanned < 2; ++scanned) {
    Events events;
    AccumulationRequest request = unscannedRequest(0);
    std::unique_ptr<XAccumulatorBase> accumulator;
    if (scanned)
      accumulator = std::make_unique<MergeScan>(scannedRequest(2));
    else
      accumulator = std::make_unique<XAccumulator>(request);
    events.watch(*accumulator);
    ASSERT_TRUE(runToEnd(*accumulator));
    pump();
    EXPECT_EQ(accumulator->GetState(), IOError);
    EXPECT_EQ(events.failed, 1);
    ASSERT_TRUE(accumulator->Failure());
    EXPECT_NE(accumulator->Failure()->find("_sp_rcv.dat"), std::string::npos);
  }
}

// The clock has not moved since the accumulator was made, so no read can have been merged. The
// range must be empty and the buffer must keep its −1.
TEST_F(AccumulatorTest, NewDataWithNothingPendingCopiesNothing) {
  MergeScan scan(scannedRequest(1));
  std::int32_t buffer[4] = {-1, -1, -1, -1};
  const IndexRange range = scan.GetNewData(buffer, 4);
  EXPECT_EQ(range.low, range.high);
  EXPECT_EQ(buffer[0], -1);
  ASSERT_TRUE(stop(scan));
}

// A client buffer smaller than the new points gets the lowest ones; the rest comes next time.
TEST_F(AccumulatorTest, NewDataBeyondTheClientsBufferStaysForTheNextCopy) {
  MergeScan scan(scannedRequest(1, 100));
  ASSERT_TRUE(runUntil([&] { return scan.Reads() >= 60; }, 600000, 10));
  scan.SetPaused(Paused);
  // Lets a read that was under way at the pause finish, so that the spectrum taken next and the
  // copies below show the same points.
  clock_.advance(1000);
  const auto points = spectrum(scan);  // point i at element 99 − i
  std::vector<std::int32_t> copied;
  IndexRange first{};
  for (int call = 0;; ++call) {
    std::int32_t buffer[7];
    const IndexRange range = scan.GetNewData(buffer, 7);
    if (range.empty()) break;
    if (call == 0) first = range;
    ASSERT_LE(range.high - range.low, 7);
    // Reported as the client's indexes (npts − high … npts − low), highest spectrum point first.
    for (std::int32_t k = 0; k < range.high - range.low; ++k) EXPECT_EQ(buffer[k], points[range.low + k]);
    copied.insert(copied.end(), buffer, buffer + (range.high - range.low));
  }
  EXPECT_EQ(first.high - first.low, 7);
  // More than one buffer's worth in all proves that the points left over from the first copy did
  // come later.
  EXPECT_GT(copied.size(), 7u);
  ASSERT_TRUE(stop(scan));
}

// The point count may be 1 to 65535, and the number of scans or reads must not be negative. The
// largest allowed count is set up as well, to show that the limit itself is accepted.
TEST_F(AccumulatorTest, RequestsWhoseCountsTheRunCannotCarryAreRefused) {
  EXPECT_THROW(MergeScan(scannedRequest(1, 65536)), std::invalid_argument);
  EXPECT_THROW(MergeScan(scannedRequest(1, 0)), std::invalid_argument);
  EXPECT_THROW(MergeScan(scannedRequest(-1)), std::invalid_argument);
  AccumulationRequest request = unscannedRequest(-5);
  EXPECT_THROW(XAccumulator{request}, std::invalid_argument);
  MergeScan widest(scannedRequest(1, 65535, 270, 60));
  EXPECT_EQ(widest.Npts(), 65535);
  ASSERT_TRUE(stop(widest));
}

// A scan over steps so fine, or a detector so wide, that the merge table would outgrow any
// spectrum is refused before the table is built.
TEST_F(AccumulatorTest, ScansWhoseDetectorSpansOver65535PointsAreRefusedAtSetUp) {
  struct Case {
    const char* what;
    CoefficientSet coefficients;
    USHORT flags;
    std::int32_t npts;
    double ww;
    const char* error;
  };
  const char* tooFine = "Detector ComputeMergeC: the detector spans over 65535 points";
  const char* noWidth = "XAccumulator: the detector spans over 65535 points of its channel width";
  // In the first case a step is 0.05 / 65535 eV, so a detector of 15.3 eV spans about 20 million
  // steps. In the third the cubic term gives 0.084 × 64³ = 22,020 eV at the detector's edge, over
  // 73,000 steps of 0.3 eV. In the last the terms nearly cancel one channel from the centre,
  // −0.001 + 0.001 + 1e-9, leaving a width of almost nothing.
  const Case cases[] = {
      {"micro-electronvolt steps", {0, 0, 15.3 / 128}, 0, 65535, 0.05, tooFine},
      {"a coefficient of 1e7", {0, 0, 1e7}, 0, 100, 30, tooFine},
      {"a cubic term reaching 22,000 eV", {0.084, 0, 0.1}, HorizontalLinearisation, 100, 30, tooFine},
      {"unscanned, channels of no width", {0, 0, 0}, 0, 0, 0, noWidth},
      {"unscanned, a cubic detector folding back", {-1e-3, 0, 1e-3 + 1e-9}, HorizontalLinearisation, 0, 0, noWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both request helpers ask for resolution 2, so this is the entry that the set-up reads.
    detectorCoefficients()[2] = c.coefficients;
    try {
      // A point count marks a scanned case; 0 selects the unscanned accumulator, which works out
      // its own.
      if (c.npts) {
        AccumulationRequest request = scannedRequest(1, c.npts, 270, c.ww);
        request.correctionFlags = c.flags;
        MergeScan scan(request);
      } else {
        AccumulationRequest request = unscannedRequest(5, c.flags);
        XAccumulator accumulator(request);
      }
      ADD_FAILURE() << "set up";
    } catch (const std::exception& e) { EXPECT_STREQ(e.what(), c.error); }
  }
  // The coefficients are process-wide and outlive the test, so the linear set is put back for
  // those that follow.
  detectorCoefficients()[2] = linearCoefficients(15.3);
}

}  // namespace
}  // namespace controller

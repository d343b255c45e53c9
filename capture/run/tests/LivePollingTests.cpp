#include <gtest/gtest.h>

#include <regex>

#include "AcquisitionTest.h"

namespace vornrun::test {
namespace {

class LivePollingTest : public AcquisitionTest {
 protected:
  // A script of one row, run to its end on the clock.
  void runOne(const char* funcType, const Options& options) {
    addRow(funcType, options);
    withClockRunning([] {});
    runScript("Run");
  }
  int saves() const { return viewer.count("saveCDocInPlace appendOnly"); }
  void setDwell(LONG milliseconds) {
    com::ComPtr<IDetector> detector;
    ASSERT_EQ(controllerObject()->GetDetector(detector.out()), S_OK);
    detector->put_DwellTime(milliseconds);
  }
};

TEST_F(LivePollingTest, RunScannedAsksForTheWindowsPointsAndScans) {
  struct Case {
    double step;
    long scans;
    LONG points, asked;
  };
  const Case cases[] = {{4, 3, 4, 3}, {0.3, -1, 34, 9999}};
  for (const auto& c : cases) {
    session.polling().RunScanned(false, false, false, 280, 10, c.scans, 2, c.step);
    EXPECT_EQ(controllerRead(&ISpectrometerController::get_PointsInSpectrum), c.points) << c.step;
    EXPECT_EQ(controllerRead(&ISpectrometerController::get_NumScans), c.asked);
    EXPECT_EQ(controllerRead(&ISpectrometerController::get_AnalyzerResolution), 1) << "counted from 0 there";
    EXPECT_EQ(viewer.EvStep().toDouble(), c.step);
    withClockRunning([&] { session.controls().AbortScan(); });
  }
}

// A start that fails is tried once more; the unscanned start first makes a new controller.
TEST_F(LivePollingTest, AFailedStartIsTriedOnceMoreThenReported) {
  int made = 0;
  auto& in = runSetUp.instrument();
  in.makeController = [&] {
    ++made;
    return controllerObject();
  };
  withClockRunning([&] {
    session.polling().RunScanned(false, false, false, 280, 10, 5, 2, 1);
    made = 0;
    double width = 0, low = 0;
    session.polling().UnScannedtimer.setEnabled(true);
    runSetUp.state().AcquisitionActive = true;
    try {
      session.polling().RunNonScanned(false, false, false, 284.8, 0, 2, width, low);
      ADD_FAILURE() << "started while the scanned accumulation runs";
    } catch (const com::ComError& error) { EXPECT_EQ(error.description(), "Spectrometer busy/locked"); }
    EXPECT_EQ(made, 1) << "a new controller before the second try";
    EXPECT_FALSE(session.state().AcquisitionActive);
    EXPECT_FALSE(session.polling().UnScannedtimer.enabled());
    made = 0;
    try {
      session.polling().RunScanned(false, false, false, 280, 10, 5, 2, 1);
      ADD_FAILURE() << "started twice";
    } catch (const com::ComError& error) { EXPECT_EQ(error.description(), "Spectrometer busy/locked"); }
    EXPECT_EQ(made, 0) << "only a missing reference makes a new controller";
    session.controls().AbortScan();
  });
}

// Four scans: a save of the sized spectrum before its counts, one after each of the first three
// half-scans, then a save at the fourth and one more at the finish; the run then goes on.
TEST_F(LivePollingTest, AScannedRowSavesAfterEveryHalfScanAndFinishes) {
  std::string running, bigDisplay;
  addRow("Scanned", {{"Scans/time", "4"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  addRow("Label", {});
  runSetUp.serveEvents() = [&] {
    acquisitionStep();
    if (running.empty() && window.status[1].rfind("Running:(", 0) == 0) {
      running = window.status[1];
      bigDisplay = window.bigDisplay;
    }
  };
  runScript("Run");
  EXPECT_EQ(saves(), 6);
  std::vector<std::string> saving;
  for (const auto& call : viewer.calls())
    if (call.rfind("nscans ", 0) == 0 || call.rfind("saveCDocInPlace", 0) == 0) saving.push_back(call);
  const std::vector<std::string> expected = {"saveCDocInPlace appendOnly",
                                             "nscans 0",
                                             "nscans 1",
                                             "saveCDocInPlace appendOnly",
                                             "nscans 2",
                                             "saveCDocInPlace appendOnly",
                                             "nscans 3",
                                             "saveCDocInPlace appendOnly",
                                             "nscans 4",
                                             "saveCDocInPlace appendOnly",
                                             "saveCDocInPlace appendOnly",
                                             "saveCDocInPlace"};
  EXPECT_EQ(saving, expected)
      << "a save before the counts, after each half-scan, the last one, the finish and the run's end";
  EXPECT_EQ(session.state().HalfScansDone, -1);
  EXPECT_FALSE(session.state().AcquisitionActive);
  EXPECT_FALSE(viewer.isScanning());
  EXPECT_FALSE(session.polling().ScannedTimer.enabled());
  EXPECT_NE(std::find_if(viewer.calls().begin(), viewer.calls().end(),
                         [](const std::string& call) { return call.rfind("UpData 11 ", 0) == 0; }),
            viewer.calls().end())
      << "the buffer's own length";
  EXPECT_FALSE(ui::isFormLoaded("frmWaitRes"));
  EXPECT_EQ(window.status[1], "Idle");
  EXPECT_TRUE(
      std::regex_match(running, std::regex(R"(Running:\(\) Line:\(1\) CountRate:\(\d[\d ]{8}\) SR:\(-?\d+\) Cycle:1)")))
      << running;
  EXPECT_TRUE(std::regex_match(
      bigDisplay,
      std::regex("Running:\\(\\)\r\nLine:\\(1\\)\r\nCountRate:\\(.{9}\\)\r\nTime:\\(\\d\\d:\\d\\d:\\d\\d\\) Cycle:1")))
      << bigDisplay << " before the first half-scan";
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionMode), AcqModeNone);
}

// Saves after the half-scans fail (another program holds the file): the row still runs all its
// scans, the operator is told once, and the finish saves what was counted.
TEST_F(LivePollingTest, ASaveThatFailsNeverEndsTheAccumulation) {
  addRow("Scanned", {{"Scans/time", "4"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  addRow("Label", {});
  viewer.onSave = [&](bool) {
    if (session.state().HalfScansDone > 0 && session.state().HalfScansDone < 4)
      com::fail("Could not update; currently locked.");
  };
  boxes.expectMsgBox(
      "The spectrum could not be saved: Could not update; currently locked. The acquisition goes on; its counts are "
      "kept and the next save tries again.",
      ui::vbOK);
  runSetUp.serveEvents() = [&] { acquisitionStep(); };
  runScript("Run");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_NE(std::find(viewer.calls().begin(), viewer.calls().end(), "nscans 4"), viewer.calls().end())
      << "every scan was acquired";
  EXPECT_EQ(viewer.calls().back(), "saveCDocInPlace") << "the run's end saved";
  EXPECT_EQ(window.status[1], "Idle") << "the run went on to its end";
}

TEST_F(LivePollingTest, AStopWaitsForTheNextHalfScan) {
  addRow("Scanned", {{"Scans/time", "50"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  long stoppedAt = 0;
  runSetUp.serveEvents() = [&] {
    acquisitionStep();
    if (stoppedAt == 0 && session.state().HalfScansDone == 2) {
      stoppedAt = 2;
      session.controls().Rewind_Click();
    }
  };
  runScript("Run");
  ASSERT_EQ(stoppedAt, 2);
  EXPECT_FALSE(session.state().AcquisitionActive);
  EXPECT_EQ(saves(), 5) << "the sized spectrum, half-scans 1 and 2, the third that ended the stop, and the finish";
  EXPECT_LT(controllerRead(&ISpectrometerController::get_ScanCount), 10);
}

TEST_F(LivePollingTest, AnAccumulationEndedElsewhereFinishesTheRow) {
  addRow("Scanned", {{"Scans/time", "50"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  addRow("XPause", {});
  boxes.expectMsgBox("The script has executed a pause instruction.", ui::vbOK);
  bool aborted = false;
  runSetUp.serveEvents() = [&] {
    acquisitionStep();
    if (!aborted && session.state().HalfScansDone == 1) {
      aborted = true;
      withClockRunning([&] { controllerObject()->AbortAccumulation(); });
    }
  };
  runScript("Run");
  EXPECT_TRUE(aborted);
  EXPECT_EQ(boxes.pending(), 0u) << "the run went on to its next row";
  EXPECT_EQ(session.state().HalfScansDone, -1);
  EXPECT_GE(saves(), 2);
}

TEST_F(LivePollingTest, ATickErrorSavesWhatCameAndTellsWhy) {
  addRow("Scanned", {{"Scans/time", "3"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  addRow("Label", {});
  // The viewer refuses the counts, as it does for a buffer beyond its spectrum.
  viewer.onUpData = [](const std::vector<long>&) { com::fail("Subscript out of range"); };
  std::vector<std::string> panel;
  runSetUp.serveEvents() = [&] {
    acquisitionStep();
    panel.push_back(window.status[1]);
  };
  runScript("Run");
  EXPECT_FALSE(session.state().AcquisitionActive);
  EXPECT_EQ(saves(), 2) << "the sized spectrum, and the finish saves what the viewer holds";
  EXPECT_NE(std::find(panel.begin(), panel.end(), "The accumulation ended early: Subscript out of range"), panel.end());
  EXPECT_EQ(window.status[1], "Idle") << "the run went on to its end";
}

// Where the boards fall silent: between two ticks of the polling, or inside one as it hands the
// viewer its counts, the clock running on there until the controller has given up on them, so that
// its failure event comes in one of that tick's own event passes.
enum class Silenced { BetweenTicks, DuringATick };

// The boards stop answering in the middle of a row: the controller ends the accumulation on its
// driver's time-outs. The operator is told, the script stops before its next row, and the spectrum
// keeps what was counted and says it is incomplete.
class BoardFailureTest : public LivePollingTest, public ::testing::WithParamInterface<Silenced> {
 protected:
  static constexpr const char* ended = "The accumulation ended early: the detector stopped answering (IOError)";
  // Longer than the driver's time-out of a read of these rows' dwell.
  static constexpr std::uint64_t readGivenUpMs = 5000;

  // Runs the row and a pause after it; the boards fall silent once `silentNow` holds.
  void runFailingRow(const char* funcType, const Options& options, const std::function<bool()>& silentNow) {
    addRow(funcType, options);
    addRow("XPause", {});
    boxes.expectMsgBox(ended, ui::vbOK);
    const bool inATick = GetParam() == Silenced::DuringATick;
    const auto silenceWhenDue = [&] {
      if (silenced || !silentNow()) return false;
      silenced = true;
      boards_->silenceInterrupt(true);
      return true;
    };
    viewer.onUpData = [&](const std::vector<long>&) {
      if (inATick && silenceWhenDue()) clock_.advance(readGivenUpMs);
    };
    runSetUp.serveEvents() = [&] {
      acquisitionStep();
      if (!inATick) silenceWhenDue();
      panel.push_back(window.status[1]);
    };
    runScript("Run");
  }

  // The scans the viewer was last given.
  long lastScans() const {
    const auto& calls = viewer.calls();
    const auto last = std::find_if(calls.rbegin(), calls.rend(),
                                   [](const std::string& call) { return call.rfind("nscans ", 0) == 0; });
    return last == calls.rend() ? -1 : std::stol(last->substr(7));
  }
  // `first` to `last` scans stored: those whose counts came before the boards fell silent.
  void expectEndedEarlyHolding(long first, long last) {
    ASSERT_TRUE(silenced);
    EXPECT_EQ(boxes.pending(), 0u) << "the operator saw the failure";
    EXPECT_EQ(boxes.transcript(), std::vector<std::string>{"MsgBox \"" + std::string(ended) + "\" -> 1"})
        << "and no pause of the next row";
    EXPECT_NE(std::find(panel.begin(), panel.end(), ended), panel.end());
    EXPECT_EQ(window.status[1], ended) << "the run's end leaves the failure in view";
    EXPECT_FALSE(session.state().AcquisitionActive);
    EXPECT_FALSE(viewer.isScanning());
    // What the last save stored: the scans whose counts came, and the mark.
    const auto& calls = viewer.calls();
    const auto lastSave = std::find(calls.rbegin(), calls.rend(), "saveCDocInPlace appendOnly");
    ASSERT_NE(lastSave, calls.rend());
    const auto stored =
        std::find_if(lastSave, calls.rend(), [](const std::string& call) { return call.rfind("nscans ", 0) == 0; });
    ASSERT_NE(stored, calls.rend());
    const long held = std::stol(stored->substr(7));
    EXPECT_GE(held, first);
    EXPECT_LE(held, last);
    EXPECT_NE(std::find(lastSave, calls.rend(), "comment Incomplete. " + std::string(ended)), calls.rend());
  }

  bool silenced = false;
  std::vector<std::string> panel;
};

TEST_P(BoardFailureTest, InAScannedRowAfterItsFirstHalfScan) {
  runFailingRow("Scanned",
                {{"Scans/time", "4"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}},
                [&] { return session.state().HalfScansDone == 1; });
  expectEndedEarlyHolding(1, 1);
}

TEST_P(BoardFailureTest, InAScannedRowBeforeAnyHalfScan) {
  runFailingRow("Scanned",
                {{"Scans/time", "4"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}},
                [&] { return viewer.count("nscans 0") > 0; });
  // The counts of the scan begun are held as one.
  expectEndedEarlyHolding(1, 1);
}

TEST_P(BoardFailureTest, InAnUnscannedRow) {
  long atSilence = -1;
  runFailingRow("Unscanned", {{"Scans/time", "00:01:00"}, {"CBE", "284.8"}, {"Res#", "2"}}, [&] {
    atSilence = lastScans();
    return atSilence >= 3;
  });
  // A read that was counting then may still have been delivered.
  expectEndedEarlyHolding(atSilence, atSilence + 2);
}

INSTANTIATE_TEST_SUITE_P(Silenced, BoardFailureTest, ::testing::Values(Silenced::BetweenTicks, Silenced::DuringATick),
                         [](const auto& info) -> std::string {
                           return info.param == Silenced::BetweenTicks ? "BetweenTicks" : "DuringATick";
                         });

TEST_F(LivePollingTest, APausedTickFetchesNothing) {
  addRow("Scanned", {{"Scans/time", "2"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  auto row = lastRow({{"Scans/time", "2"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}});
  withClockRunning([&] { rows.regions.Exscnned(*row.rs, row.captions, row.values); });
  runSetUp.state().RunPaused = true;
  viewer.clearCalls();
  for (int i = 0; i < 20; ++i) acquisitionStep();
  EXPECT_TRUE(viewer.calls().empty());
  runSetUp.state().RunPaused = false;
  EXPECT_TRUE(acquireUntilEnd());
}

// Sixty seconds of 100 ms reads: the first tick after the 600th read ends the row.
TEST_F(LivePollingTest, AnUnscannedTimeEndsAfterItsDwell) {
  setDwell(100);
  std::string remaining;
  addRow("Unscanned", {{"Scans/time", "00:01:00"}, {"CBE", "284.8"}, {"Res#", "2"}});
  runSetUp.serveEvents() = [&] {
    acquisitionStep();
    if (remaining.empty() && window.status[1].find("Remaining:(") != std::string::npos) remaining = window.status[1];
  };
  runScript("Run");
  EXPECT_FALSE(session.state().AcquisitionActive);
  const LONG reads = controllerRead(&ISpectrometerController::get_ScanCount);
  EXPECT_GE(reads, 600);
  EXPECT_LE(reads, 605);
  EXPECT_EQ(saves(), 2) << "the sized spectrum and the finish";
  EXPECT_NE(std::find(viewer.calls().begin(), viewer.calls().end(), "UpData 128 0 127"), viewer.calls().end());
  EXPECT_TRUE(std::regex_match(remaining,
                               std::regex(R"(Running:\(.*\) Line:\(1\) CountRate:\(\d+\) Remaining:\(\d+\) Cycle:1)")))
      << remaining;
  EXPECT_NE(window.bigDisplay.find(") Remining:("), std::string::npos);
}

}  // namespace
}  // namespace vornrun::test

/*
 * Checks how a run is started, paused, resumed and aborted. The tests call the session's
 * interpreter, controls and event handlers directly, then compare the shared run state and the
 * calls recorded by the window, viewer, document and script fakes. StartRun takes the names from
 * the document and the rows from the script marked as last run, so both are set up before each
 * test. Expected message boxes are queued before the call that shows them.
 */
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "ui/Form.h"
#include "ui/Forms.h"

namespace vornrun::test {
namespace {

class RunControlTest : public RunTest {
 protected:
  RunControlTest() {
    document.project = "Metals";
    // The blanks are deliberate: the run state, viewer and script object must all receive "Au".
    document.experiment = " Au ";
    document.description = "gold foil";
    window.experimentname = "Recipe";
    // Five rows, so that the three start modes give different numbers of acquisitions.
    script("Last Run", {{{"Scanned"}}, {{"Survey"}}, {{"ResHi"}}, {{"HiSen"}}, {{"Unscanned"}}});
  }
};

struct ModeCase {
  short mode;
  int acquisitions;
};

// Mode 0 runs all five rows and mode 1 only one. Mode 2 runs from the grid's row to the end: row
// 3, counted from 0, leaves HiSen and Unscanned, so two.
TEST_F(RunControlTest, TheRunButtonsModesStartFromTheTopOrTheGridsRow) {
  for (const auto& c : {ModeCase{0, 5}, ModeCase{1, 1}, ModeCase{2, 2}}) {
    window.gridRow = 3;
    acquisitions.acquisitions = 0;
    session.interpreter().StartRun(c.mode);
    EXPECT_EQ(acquisitions.acquisitions, c.acquisitions) << c.mode;
  }
  EXPECT_EQ(session.state().RunExperimentName, "Au");
  EXPECT_EQ(session.state().RunRecipeName, "Recipe");
  EXPECT_EQ(session.state().RunOperator, "operator");
  const std::vector<std::string> viewerSettings{"noHeader true", "dbPath " + databases.CurrentProjectDbPath,
                                                "docPrefix RAW", "project Metals",
                                                "experiment Au", "user operator",
                                                "Recipe Recipe"};
  // The settings must appear next to each other and in this order, but may stand anywhere among
  // the viewer's calls.
  EXPECT_TRUE(std::search(viewer.calls().begin(), viewer.calls().end(), viewerSettings.begin(), viewerSettings.end()) !=
              viewer.calls().end());
  EXPECT_EQ(scriptObject.calls().front(), "recordLastExp Metals Au gold foil");
}

TEST_F(RunControlTest, ARunNeedsBothNamesAndALastRunCopy) {
  // Set beforehand to show that a refused start returns before it resets the stop request.
  runSetUp.state().StopRunRequested = true;
  document.experiment = "";
  boxes.expectMsgBox(
      "You must enter both an Project name and an Experiment name before using this funciton.  Action aborted.",
      ui::vbOK);
  session.interpreter().StartRun(0);
  EXPECT_TRUE(session.state().StopRunRequested) << "unchanged";
  document.experiment = "Au";
  // Takes the mark off every script, so the names are valid but there is nothing to run.
  databases.ProgramDb->Execute("UPDATE tblExperiment SET islast = False");
  boxes.expectMsgBox("No script is in use.", ui::vbOK);
  session.interpreter().StartRun(0);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquisitions.acquisitions, 0);
}

TEST_F(RunControlTest, APauseDuringAnAccumulationMovesTheEndAndTurnsAnEnteredTimeIntoScans) {
  runSetUp.instrument().controller();
  auto& state = runSetUp.state();
  state.AcquisitionActive = true;
  withClockRunning([&] { runSetUp.instrument().spectrometer->BeginScannedAccumulation(0, 100, 40, 275, 20, 2); });
  state.TimeEnd = 1.0;
  window.pauseBtn = true;
  session.controls().PauseBtn_Click();
  EXPECT_TRUE(state.RunPaused);
  EXPECT_EQ(window.status[1], "Paused");
  // TimeEnd counts in days, so a pause of five minutes moves it on by 5 / (24 * 60), about
  // 0.00347.
  clock_.advance(5 * 60 * 1000);
  state.nscans = 60;
  // While the flag is set, nscans holds seconds. One scan covers 20 + 5 = 25 eV in 0.1 eV steps,
  // 250 steps of 100 ms or 25 s, so 60 s make 2.4 scans, cut to 2. Clearing the flag keeps the 2
  // from being converted again.
  state.nscansFncTis = true;
  viewer.answers["EvStep"] = com::Variant(0.1);
  viewer.answers["WindowWidth"] = com::Variant(20.0);
  viewer.answers["DetWidth"] = com::Variant(5.0);
  viewer.answers["DwellMs"] = com::Variant(100.0);
  window.pauseBtn = false;
  session.controls().PauseBtn_Click();
  EXPECT_FALSE(state.RunPaused);
  EXPECT_EQ(window.status[1], "Running");
  EXPECT_NEAR(state.TimeEnd, 1.0 + 5.0 / (24 * 60), 1e-9);
  EXPECT_EQ(state.nscans, 2) << "2.4 scans";
  EXPECT_FALSE(state.nscansFncTis) << "converted once";
  withClockRunning([&] { session.controls().AbortScan(); });
}

TEST_F(RunControlTest, PausingADepthProfileExplainsWhatMayBeChanged) {
  runSetUp.state().ScriptRunning = true;
  viewer.answers["Method"] = com::Variant("depth profile");
  boxes.expectMsgBox(
      "You may change etch time and/or number of cycles.  If an etch cycle is in progress, \r\n"
      "the Program will pause at the end of the current etch cycle.  \r\n",
      ui::vbOK);
  window.pauseBtn = true;
  session.controls().PauseBtn_Click();
  window.pauseBtn = false;
  session.controls().PauseBtn_Click();
  EXPECT_EQ(boxes.pending(), 0u);
  // One call for the pause and one for the resume, though only one box is shown.
  EXPECT_EQ(window.count("ScriptTab 2"), 2);
  // With neither a script nor an acquisition active, the click must not set RunPaused.
  runSetUp.state().ScriptRunning = false;
  window.pauseBtn = true;
  session.controls().PauseBtn_Click();
  EXPECT_FALSE(session.state().RunPaused) << "nothing to pause";
}

TEST_F(RunControlTest, AbortScanTwiceFindsNoControllerTheSecondTime) {
  auto& in = runSetUp.instrument();
  session.routines().InitSpectrometer();
  in.iongun->BeginEtch();
  runSetUp.state().AcquisitionActive = true;
  withClockRunning([&] { session.controls().AbortScan(); });
  EXPECT_FALSE(session.state().AcquisitionActive);
  EXPECT_FALSE(in.spectrometer);
  EXPECT_FALSE(in.iongun);
  EXPECT_FALSE(ionGunOn());
  const std::vector<std::string> first{"status 3 ", "UnScannedtimer False", "ScannedTimer False"};
  EXPECT_EQ(window.calls, first);
  window.calls.clear();
  // The first abort released the spectrometer and the ion gun, so this one only updates the status
  // and needs no running clock.
  session.controls().AbortScan();
  EXPECT_EQ(window.calls, std::vector<std::string>{"status 3 "});
}

TEST_F(RunControlTest, LockingTheNamesFollowsTheScanningState) {
  bool scanning = true;
  session.events().ScriptObj_onsetscanning(scanning);
  EXPECT_EQ(document.calls(), (std::vector<std::string>{"lockExpDesc true", "lockExptTxt true", "lockProjTxt true"}));
  session.events().spectrometer_OnHalfScanComplete(7);
  EXPECT_EQ(session.state().HalfScansDone, 7);
}

TEST_F(RunControlTest, ARunButtonClosesTheManualPanelsBeforeTheRun) {
  auto* motion = new ui::Form("frmMotion");
  motion->show();
  session.controls().RunButton_Click(2);
  EXPECT_FALSE(ui::isFormLoaded("frmMotion"));
  // The order matters: the panel's tool is unchecked before the run starts. With no panel open,
  // the second click records the run alone.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"setToolChecked mnuMotionPnl False", "stateEngine Run 2"}));
  window.calls.clear();
  session.controls().RunButton_Click(0);
  EXPECT_EQ(window.calls, std::vector<std::string>{"stateEngine Run 0"});
}

TEST_F(RunControlTest, OnlyTheLastRunCopyRunsWhereTheNormalCopyHasItsNames) {
  databases.ProgramDb->Execute("UPDATE tblExperiment SET islast = False");
  script("Shared", {{{"Scanned"}}});
  // script() marks each copy it adds as last run, so the mark is cleared again before the second
  // "Shared" is added. Choosing rows by project and experiment name alone would give 1 + 2 = 3
  // acquisitions instead of 2.
  databases.ProgramDb->Execute("UPDATE tblExperiment SET islast = False");
  script("Shared", {{{"Survey"}}, {{"HiSen"}}});
  session.interpreter().StartRun(0);
  EXPECT_EQ(acquisitions.acquisitions, 2);
}

}  // namespace
}  // namespace vornrun::test

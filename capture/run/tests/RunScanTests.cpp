/*
 * Runs whole scripts through the interpreter and checks what the instrument, the ion gun, the
 * window and the session are left with. A test stores rows with script(), queues the message boxes
 * it expects, plans button presses on the test clock with at(), and then calls runScript(). Boxes
 * and presses must be set up before that call, because the run works through them before it
 * returns. Afterwards boxes.pending() at zero shows that the expected boxes came up, while
 * acquisitions.acquisitions and ionGunMs tell how far the walk got.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "RunFixture.h"

namespace vornrun::test {
namespace {

// The misspelling and the double spaces belong to the expected text. Most tests give only this
// opening, as the box may continue with the error's description;
// ARowRunnersFailureEndsTheRunWithItsDescription appends the description too.
constexpr const char* kFailed = "An error occured while trying to execute the current script.  The error was ";

class RunScanTest : public RunTest {
 protected:
  // 0 is Append and 1 is Over Write. Starting from Append gives the later checks for 1 their
  // meaning: the value can only come from the end of the run.
  RunScanTest() { window.appendchk = 0; }

  // T is deduced from the getter's out parameter, so one helper reads enums and flags alike. The
  // HRESULT is dropped: a getter that fails without writing shows up as T's zero value, not as an
  // error.
  template <class T>
  T read(HRESULT (ISpectrometerController::*getter)(T*)) {
    T value{};
    (controllerObject().get()->*getter)(&value);
    return value;
  }
  // The Sort of the rows run, in order, from the status of every acquisition.
  void expectNormalEnd() {
    EXPECT_EQ(window.status[1], "Idle");
    EXPECT_EQ(window.status[2], "");
    // Exactly one report: 0 would mean that the run ended without telling the state engine, 2 that
    // two paths both reported it.
    EXPECT_EQ(window.count("stateEngine ScanComplete"), 1);
    EXPECT_EQ(window.appendchk, 1) << "Over Write selected again";
    EXPECT_FALSE(session.state().ScriptRunning);
  }
};

TEST_F(RunScanTest, AScriptSetsTheInstrumentEtchesLoopsAndPauses) {
  // The words map to settings: Fixed engages one aperture, Stand-by leaves the X-rays off, and the
  // last "on" closes the interlock. The etch 00:01:30 is 90 s, hence 90000 ms of gun time.
  // Count(3) means three passes in all, the first one included, so Scanned is acquired 3 times and
  // not 4.
  script("Run", {{{"iosystem", "Fixed", "Stand-by", "on"}},
                 {{"Neutralizer", "ON", nullptr, nullptr}},
                 {{"Etch", "00:01:30", "No", nullptr}},
                 {{"Label", "L", nullptr, nullptr}},
                 {{"Scanned", nullptr, nullptr, nullptr}},
                 {{"BLoop", "L", "Count(3)", nullptr}},
                 {{"XPause", nullptr, nullptr, nullptr}}});
  boxes.expectMsgBox("The script has executed a pause instruction.", ui::vbOK);
  runScript("Run");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(read(&ISpectrometerController::get_ApertureSetting), ApOneEngaged);
  EXPECT_FALSE(read(&ISpectrometerController::get_XRayActive)) << "stand-by";
  EXPECT_TRUE(read(&ISpectrometerController::get_InterlockOn));
  EXPECT_TRUE(read(&ISpectrometerController::get_ChargeCompensatorGunOn));
  EXPECT_EQ(ionGunMs, 90000);
  EXPECT_FALSE(ionGunOn());
  EXPECT_EQ(acquisitions.acquisitions, 3);
  expectNormalEnd();
  EXPECT_EQ(scriptObject.calls().size(), 1u) << "the script copy saved with the document";
}

TEST_F(RunScanTest, TheSystemRowsWordsDifferFromTheAcquisitionRows) {
  // The second row holds no known word and comes last, so the checks below also prove that unknown
  // words leave the settings of the first row as they are.
  script("Run", {{{"iosystem", "1", "OPERATE", "OFF"}}, {{"iosystem", "nonsense", "nonsense", "nonsense"}}});
  withClockRunning([&] { runScript("Run"); });
  EXPECT_EQ(read(&ISpectrometerController::get_ApertureSetting), ApBothEngaged);
  EXPECT_TRUE(read(&ISpectrometerController::get_XRayActive));
  EXPECT_FALSE(read(&ISpectrometerController::get_InterlockOn));
}

TEST_F(RunScanTest, ScriptsThatCannotBeFoundAreReportedWithoutTheEndOfARun) {
  boxes.expectMsgBox("A script with the name Nothing cound not be found.  Aborting run.", ui::vbOK);
  runScript("Nothing");
  // The stop request stays set after the failed lookup, and with no window call at all there is
  // neither a status nor a ScanComplete for a run that never began.
  EXPECT_TRUE(session.state().StopRunRequested);
  EXPECT_FALSE(session.state().ScriptRunning);
  EXPECT_TRUE(window.calls.empty());
}

struct StartCase {
  long first;
  bool oneLine;
  int acquisitions;
};

TEST_F(RunScanTest, TheWalkStartsAtTheGivenRowAndMayRunThatRowAlone) {
  script("Run", {{{"Scanned"}}, {{"Survey"}}, {{"ResHi"}}, {{"HiSen"}}, {{"Unscanned"}}});
  // The start row counts from zero: 3 skips Scanned, Survey and ResHi and leaves HiSen and
  // Unscanned, which makes 2, or 1 when the row runs alone. A negative start is taken as the top.
  for (const auto& c :
       {StartCase{0, false, 5}, StartCase{-1, false, 5}, StartCase{3, false, 2}, StartCase{3, true, 1}}) {
    acquisitions.acquisitions = 0;
    runScript("Run", c.first, c.oneLine);
    EXPECT_EQ(acquisitions.acquisitions, c.acquisitions) << c.first << " " << c.oneLine;
  }
}

TEST_F(RunScanTest, EveryBLoopKeepsItsOwnCount) {
  // Labels and the word Count match without regard to case. Loop A gives 2 passes and loop B gives
  // 3. Neither Count(0) nor "2 times", which lacks the Count(n) form, jumps back, so HiSen runs
  // once and the total is 6.
  script("Run", {{{"Label", "A"}},
                 {{"scanned"}},
                 {{"BLoop", "a", "count(2)"}},
                 {{"Label", "B"}},
                 {{"Survey"}},
                 {{"BLoop", "B", "Count(3)"}},
                 {{"Label", "C"}},
                 {{"HiSen"}},
                 {{"BLoop", "C", "Count(0)"}},
                 {{"BLoop", "C", "2 times"}}});
  runScript("Run");
  EXPECT_EQ(acquisitions.acquisitions, 2 + 3 + 1);
  expectNormalEnd();
}

TEST_F(RunScanTest, ALoopToAMissingLabelIsReportedAndTheWalkGoesOn) {
  script("Run", {{{"BLoop", "Nowhere", "Count(3)"}}, {{"Scanned"}}});
  boxes.expectMsgBox("Could not find label Nowhere", ui::vbOK);
  runScript("Run");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquisitions.acquisitions, 1);
}

TEST_F(RunScanTest, AStopDuringAnEtchEndsTheWalkBeforeTheNextRow) {
  script("Run", {{{"Etch", "60"}}, {{"Scanned"}}});
  // The press comes 5 s into a 60 s etch. The gun must go off at that moment, and the run still
  // finishes through its normal end, as expectNormalEnd checks.
  at(5000, [&] { session.controls().Rewind_Click(); });
  runScript("Run");
  EXPECT_EQ(ionGunMs, 5000);
  EXPECT_FALSE(ionGunOn());
  EXPECT_EQ(acquisitions.acquisitions, 0);
  expectNormalEnd();
}

// gunMs is the whole time with the gun on, before and after the pause together.
struct PauseCase {
  const char* newTime;
  long gunMs;
};

TEST_F(RunScanTest, AnEtchPausedAndGivenANewTimeResumesAgainstIt) {
  // The gun runs for 30 s, rests from 30 s to 45 s and resumes against the new total. With 90 it
  // has 60 s left, giving 90000 ms. With 20 the time is already used up, so it stays at 30000 ms.
  // The 15 s of pause never count.
  for (const auto& c : {PauseCase{"90", 90000}, PauseCase{"20", 30000}, PauseCase{"0:01:30", 90000}}) {
    ionGunMs = 0;
    const std::string name = std::string("Run ") + c.newTime;
    script(name, {{{"Etch", "60"}}});
    at(30000, [&] {
      // The button's state is set by hand before the click: down means pause, up means resume.
      window.pauseBtn = true;
      session.controls().PauseBtn_Click();
      // The statement has no WHERE clause and so rewrites ov1 in every row of the table. Each case
      // stores its script under a new name, so the rows of earlier cases are not run again.
      databases.ProgramDb->Execute(std::string("UPDATE tblExpList SET ov1 = '") + c.newTime + "'");
    });
    at(45000, [&] {
      window.pauseBtn = false;
      session.controls().PauseBtn_Click();
    });
    runScript(name);
    EXPECT_EQ(ionGunMs, c.gunMs) << c.newTime;
    EXPECT_FALSE(ionGunOn());
  }
}

TEST_F(RunScanTest, CancelDuringAPauseEndsTheRun) {
  script("Run", {{{"Etch", "60"}}, {{"Scanned"}}});
  at(10000, [&] {
    window.pauseBtn = true;
    session.controls().PauseBtn_Click();
  });
  // The cancel comes at 20 s, while the run has been paused since 10 s. It has to lift the pause
  // as well: RunPaused is cleared and the button comes up, and the gun stays at its 10000 ms.
  at(20000, [&] { session.controls().ScriptObj_CancelScanRequest(); });
  runScript("Run");
  EXPECT_EQ(ionGunMs, 10000);
  EXPECT_FALSE(ionGunOn());
  EXPECT_FALSE(session.state().RunPaused);
  EXPECT_FALSE(window.pauseBtn);
  EXPECT_EQ(acquisitions.acquisitions, 0);
}

struct EtchWordCase {
  const char* time;
  const char* message;  // empty: none
  bool stops;
};

TEST_F(RunScanTest, EtchTimesThatAreNoTimesStopTheScriptBeforeItsNextRow) {
  // "On" only prompts for a time and "off" passes silently; in both cases Scanned still runs. Text
  // that cannot be read stops the script, with the etch row's own message for "abc" and for empty
  // text, and the time conversion's message for "1:234". The gun starts in none of the cases.
  const EtchWordCase cases[] = {
      {"On", "Please enter an etch time in seconds or HH:MM:SS.", false},
      {"off", "", false},
      {"abc", "The Etch parameter can not be interpreted.  This script will be stopped.  Please enter an etch time.",
       true},
      {"", "The Etch parameter can not be interpreted.", true},
      {"1:234", "Time format can not be converted to seconds.", true},
  };
  for (const auto& c : cases) {
    acquisitions.acquisitions = 0;
    const std::string name = std::string("Run ") + c.time;
    script(name, {{{"Etch", c.time}}, {{"Scanned"}}});
    if (*c.message) boxes.expectMsgBox(c.message, ui::vbOK);
    // Cleared so that no case begins with the stop request of the one before it.
    runSetUp.state().StopRunRequested = false;
    runScript(name);
    EXPECT_EQ(boxes.pending(), 0u) << c.time;
    EXPECT_EQ(acquisitions.acquisitions, c.stops ? 0 : 1) << c.time;
    EXPECT_EQ(ionGunMs, 0);
  }
}

TEST_F(RunScanTest, AnEtchTooLongForTheRowEndsTheRunThroughTheErrorPath) {
  script("Run", {{{"Etch", "40000"}}, {{"Scanned"}}});
  // The failure comes before the gun is switched on. The error path must still report ScanComplete
  // once and select Over Write, just as a normal end does.
  boxes.expectMsgBox(kFailed, ui::vbOK);
  runScript("Run");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquisitions.acquisitions, 0);
  EXPECT_EQ(window.count("stateEngine ScanComplete"), 1);
  EXPECT_EQ(window.appendchk, 1);
  EXPECT_EQ(ionGunMs, 0);
}

struct RotationCase {
  const char* time;
  const char* interfaceType;
  double revolutions;
};

TEST_F(RunScanTest, RotationTurnsTheRAxisOnceForEveryFifteenSeconds) {
  // Only whole turns count, with one as the least: 40 s / 15 s is 2.67 and gives 2, 10 s / 15 s is
  // 0.67 and gives 1. The position is that of the latest run alone, so the second case expects 1
  // turn and not 3.
  for (const auto& c : {RotationCase{"40", "HPIB", 2}, RotationCase{"10", "HPIB", 1}, RotationCase{"40", "6K4", 2}}) {
    const std::string name = std::string("Run ") + c.time + c.interfaceType;
    script(name, {{{"Etch", c.time, "Yes"}}});
    window.motionInterfaceType = c.interfaceType;
    runScript(name);
    // A further minute lets any movement that is still under way show in the position.
    clock_.advance(60000);
    auto motors = com::createObject<IIPMotorController>("TarnexMotorControlLib.TarnexMotorControl");
    // Steps in one turn. The expected value is 25000 unless the interface is 6K4, where the
    // controller is asked, so 2 turns on HPIB come to 50000 steps.
    LONG resolution = 25000;
    if (std::string(c.interfaceType) == "6K4") motors->get_AxisResolution(IDMotorR, &resolution);
    EXPECT_EQ(window.rAxisResolution, resolution) << name;
    EXPECT_NEAR(rawR(), c.revolutions * resolution, 1) << name;
  }
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsIdle)), 3);
  EXPECT_FALSE(runSetUp.instrument().glb_Motors);
}

TEST_F(RunScanTest, RotationFailuresEndTheRunWithTheGunOffAndTheAxisGivenBack) {
  script("Zero", {{{"Etch", "0", "Yes"}}});
  boxes.expectMsgBox("The sample can only turn during an etch of one second or more.", ui::vbOK)
      .expectMsgBox(kFailed, ui::vbOK);
  runScript("Zero");
  window.motionInstalled = false;
  script("NoMotors", {{{"Etch", "10", "On"}}});
  boxes.expectMsgBox("Motors are not enabled.  Use Motion Control Panel to Enable Motors", ui::vbOK)
      .expectMsgBox(kFailed, ui::vbOK);
  runScript("NoMotors");
  // motionInstalled is still false here, yet no box about motors is expected: without an R axis
  // the etch goes ahead unturned before that question arises. Its 10 s are all the gun time of the
  // three runs, so the two failed runs never switched the gun on.
  window.axisRInstalled = false;
  script("NoAxis", {{{"Etch", "10", "On"}}});
  runScript("NoAxis");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(ionGunMs, 10000) << "etched without turning";
  EXPECT_FALSE(ionGunOn());
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsTurning)), 0);
}

TEST_F(RunScanTest, AStopDuringARotationStopsTheAxisAndGivesItsMeasurementSystemBack) {
  auto motors = com::createObject<ITarnexMotorControl>("TarnexMotorControlLib.TarnexMotorControl");
  // Degrees are set beforehand so that the check after the run can tell whether the rotation
  // restored the system it found.
  motors->put_MotorRMS(MMS_DEG);
  script("Run", {{{"Etch", "60", "continous"}}});
  // Stopping the axis waits on the clock: the clock moves on its own meanwhile.
  ui::Timer rewind;
  rewind.setInterval(10000);
  rewind.onTimer = [&] {
    rewind.setEnabled(false);
    session.controls().Rewind_Click();
  };
  // The run's waits serve events through this function, so the timer's press can arrive while the
  // walk is waiting.
  runSetUp.serveEvents() = &ui::doEventsThenWait;
  withClockRunning([&] { runScript("Run"); }, 100);
  EXPECT_FALSE(ionGunOn());
  TxMotorMeasurementSystem system{};
  motors->get_MotorRMS(&system);
  EXPECT_EQ(system, MMS_DEG);
  const double stoppedAt = rawR();
  clock_.advance(60000);
  EXPECT_EQ(rawR(), stoppedAt) << "the axis does not go on turning";
  // The full 60 s would make 60 / 15 = 4 turns, or 100000 steps. Less than that shows that the
  // stop cut the rotation short.
  EXPECT_LT(stoppedAt, 4 * 25000.0);
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsIdle)), 1);
}

TEST_F(RunScanTest, ARowRunnersFailureEndsTheRunWithItsDescription) {
  script("Run", {{{"Scanned"}}, {{"Survey"}}, {{"HiSen"}}});
  // Throwing at Survey leaves one counted acquisition, Scanned; HiSen is never reached. The
  // exception's text must follow kFailed directly in the box.
  runners.onAcquire = [](const std::string& type) {
    if (type == "Survey") throw std::runtime_error("The Ev/Step parameter on line 2 must be > 0");
  };
  boxes.expectMsgBox(std::string(kFailed) + "The Ev/Step parameter on line 2 must be > 0", ui::vbOK);
  runScript("Run");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquisitions.acquisitions, 1);
  EXPECT_EQ(window.status[1], "Idle");
  EXPECT_EQ(window.count("stateEngine ScanComplete"), 1);
  EXPECT_EQ(window.appendchk, 1);
  EXPECT_FALSE(session.state().ScriptRunning);
  EXPECT_FALSE(session.state().StopRunRequested) << "a failed position goes on with the next";
}

TEST_F(RunScanTest, APositionTableRunsNestedWalksThatLeaveTheRunsEndToTheOuterOne) {
  // The recipe has a PT M row of its own, which must not start another round of positions. Two
  // rows at two positions plus the outer HiSen make 5 acquisitions.
  script("Recipe", {{{"PT M"}}, {{"Scanned"}}, {{"Survey"}}});
  script("Run", {{{"PT M"}}, {{"HiSen"}}});
  std::vector<bool> appendDuringPositions;
  runners.onPositionTable = [&](auto&, auto&, auto&) {
    for (int position = 0; position < 2; ++position) {
      session.interpreter().RunScan(*databases.ProgramDb, "P", "Recipe", 0, true, false);
      appendDuringPositions.push_back(window.appendchk == 0);
      // A nested walk clears ScriptRunning when it ends although the outer walk is still going on,
      // so this flag alone does not tell that the whole run is over.
      EXPECT_FALSE(session.state().ScriptRunning) << "between two positions";
    }
    return true;
  };
  runScript("Run");
  EXPECT_EQ(acquisitions.acquisitions, 2 * 2 + 1) << "the nested PT M rows do nothing";
  EXPECT_EQ(appendDuringPositions, (std::vector<bool>{true, true})) << "the nested ends leave Append alone";
  EXPECT_EQ(window.count("stateEngine ScanComplete"), 1) << "only the outer run reports";
  EXPECT_EQ(session.state().ActiveRecipeName, "Recipe") << "not set back after a nested call";
  EXPECT_EQ(window.appendchk, 1);
}

}  // namespace
}  // namespace vornrun::test

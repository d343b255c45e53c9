// The DAC calibration and the measurement cycle it shares, on the real controller over the
// simulated boards looking at a copper sample, with the virtual clock and scripted dialogs.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>

#include "ControlForm2.h"
#include "CalibrationFixture.h"
#include "SetupMessages.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "ui/FailedCheck.h"

namespace setup_test {
namespace {

using namespace setup;

constexpr double kConfigured = 40.0;  // Cal_V0_Q41 of a fresh configuration

// Each test queues peak energies with fitted(), presses the DAC button through the fixture's
// start(), and reads the outcome from the memo log, the stored constant and the idle state. A pass
// takes two spectra, Cu 3s then Cu 2p3/2, so the queue holds two energies per complete pass. Tests
// that leave fitted() out run the real search and fit on the simulated copper spectrum.
class DacCalibrationTest : public CalibrationTest {
 protected:
  DacCalibrationTest() : CalibrationTest("Cu") {}
  QPushButton& startButton() override { return form_->BtnDACStart(); }
  QPlainTextEdit& memo() override { return form_->MemoDAC(); }

  // The fitted energies of the spectra to come, in order, in place of the search and fit.
  void fitted(const std::vector<double>& energies) {
    // Assigning replaces whatever an earlier run left in the queue, so a loop over cases can call
    // this before each run.
    energies_.assign(energies.begin(), energies.end());
    form_->DacFittedEnergy = [this](const TScanRecord& record) {
      // A surplus spectrum fails the test here. The early return of 0.0 that follows is still
      // needed, because front() and pop_front() on an empty deque are undefined.
      EXPECT_FALSE(energies_.empty()) << "a spectrum more than expected at " << record.lowBe;
      if (energies_.empty()) return 0.0;
      const double energy = energies_.front();
      energies_.pop_front();
      return energy;
    };
  }
  // Adds the accumulate button of the controller's panel to the fixture's idle check. That button
  // also leads to the abort question during a run, so its caption has to be back to the start text
  // once the run is over, aborted or not.
  void expectIdle(bool aborted) {
    CalibrationTest::expectIdle(aborted);
    EXPECT_EQ(panel().object(BT_Accumulate).text, "Start Accumulation");
  }

  std::deque<double> energies_;
};

// 932.60 - 122.52 is 810.08 eV, the very separation the calibration aims at, so one pass suffices.
// The exact log also shows that no line about a changed constant appears, and the fresh
// configuration still has no stored constant afterwards.
TEST_F(DacCalibrationTest, AFirstPassWithinTheToleranceWritesNothingAndCompletes) {
  fitted({122.52, 932.60});
  start();
  EXPECT_EQ(log(), (std::vector<std::string>{"Beginning DAC calibration", "Taking spectrum of Cu3s1",
                                             "Found Cu3s at 122.52", "Taking spectrum of Cu2p3",
                                             "Found Cu2p3 at 932.60", "DAC calibration completed"}));
  EXPECT_FALSE(configuration().readString("Cal_V0_Q41"));
  expectIdle(false);
}

TEST_F(DacCalibrationTest, TheSeparationScalesTheConstantUntilItIsWithinTheTolerance) {
  struct Case {
    std::vector<double> energies;
    const char* change;  // the first pass's log line, or none
  };
  const Case cases[] = {
      {{122.30, 932.58, 122.52, 932.60}, "Increasing DAC constant from 40.00 to 40.01"},
      {{122.90, 932.58, 122.52, 932.60}, "Decreasing DAC constant from 40.00 to 39.98"},
      {{122.50, 932.63}, nullptr},  // exactly 0.05 eV off
      {{122.55, 932.58}, nullptr},
  };
  for (const Case& c : cases) {
    // As typed by hand: a write by the configurator spells it otherwise.
    configuration().writeString("Cal_V0_Q41", "40.000");
    // The value was written straight to the registry, so the form has to take up the configuration
    // again before the run. This also sets the constant back to 40 after a case that scaled it.
    form_->FillConfigurationSheet();
    form_->MemoDAC().clear();
    fitted(c.energies);
    start();
    // The factor is 1 / 810.08, the reciprocal of the target separation. It is applied to the
    // first pass's energies, because the second pass measures 810.08 and leaves the constant
    // alone.
    const double ratio = (c.energies[1] - c.energies[0]) * 0.0012344459806438869;
    if (c.change) {
      EXPECT_EQ(linesStartingWith(c.change), 1u) << c.change;
      EXPECT_NEAR(stored("Cal_V0_Q41"), kConfigured * ratio, 1e-12);
      // The configuration page must show the new constant too, not just the registry.
      EXPECT_NEAR(std::stod(configurationPageValue("Cal_V0_Q41")), kConfigured * ratio, 1e-12);
    } else {
      EXPECT_EQ(linesStartingWith("Increasing") + linesStartingWith("Decreasing"), 0u);
      // Comparing the text rather than the number detects a write of an unchanged value: a
      // rewritten 40 would no longer read 40.000.
      EXPECT_EQ(configuration().readString("Cal_V0_Q41"), "40.000");
    }
    EXPECT_EQ(log().back(), "DAC calibration completed");
    // An empty queue shows that the run took as many spectra as the case planned, with no pass
    // left out.
    EXPECT_TRUE(energies_.empty());
    expectIdle(false);
  }
}

TEST_F(DacCalibrationTest, ACloseDuringTheRunTakesEffectWhenTheRunHasEnded) {
  fitted({122.30, 932.58, 122.52, 932.60});
  // A copy of the hook that fitted() installed. The wrapper below replaces the member, so it has
  // to call this copy to hand out the queued energies; calling the member would recurse.
  const auto fit = form_->DacFittedEnergy;
  // The window is closed while the first pass's Cu 2p3/2 is measured; until the run ends the
  // form has no modal result.
  bool openMeanwhile = true;
  form_->DacFittedEnergy = [&](const TScanRecord& record) {
    // The queue still holds four energies when the first Cu 3s spectrum is fitted, since the
    // wrapper looks before fit() pops one. The zero timer then fires once events are processed
    // again, which is during the next spectrum, Cu 2p3/2.
    if (energies_.size() == 4)
      QTimer::singleShot(0, [&] { form_->reject(); });
    else
      openMeanwhile = openMeanwhile && form_->result() == ui::mrNone;
    return fit(record);
  };
  start();
  // The flag collects the checks made at the three later fits, all of them after the close was
  // requested. The result turns to mrCancel by the end of start(), and the log shows that the
  // second pass was still completed.
  EXPECT_TRUE(openMeanwhile);
  EXPECT_TRUE(energies_.empty());
  EXPECT_EQ(log().back(), "DAC calibration completed");
  EXPECT_EQ(form_->result(), ui::mrCancel);
  expectIdle(false);
}

TEST_F(DacCalibrationTest, AnAbortDuringALaterPassKeepsTheEarlierConstant) {
  // Three energies cover the first pass and the second pass's Cu 3s. No fourth is queued, because
  // the abort comes before the second Cu 2p3/2 spectrum can be fitted.
  fitted({122.30, 932.58, 122.40});
  // The abort button is pressed while the second pass's Cu 2p3/2 is measured.
  const auto fit = form_->DacFittedEnergy;
  form_->DacFittedEnergy = [&](const TScanRecord& record) {
    // One energy left means the second pass's Cu 3s is being fitted, so the queued click lands in
    // the spectrum after it.
    if (energies_.size() == 1)
      QTimer::singleShot(0, [&] {
        // The answer has to be scripted before the click, because the click itself raises the
        // question.
        dialogs.expectMsgBox("Abort DAC calibration?", ui::vbYes);
        form_->BtnDACStart().click();
      });
    return fit(record);
  };
  start();
  // The first pass measured 810.28 eV, so about 40.0099 was stored before the second pass began.
  // The abort does not take it back.
  const double first = kConfigured * (932.58 - 122.30) * 0.0012344459806438869;
  EXPECT_NEAR(stored("Cal_V0_Q41"), first, 1e-12);
  const auto lines = log();
  EXPECT_EQ(lines.back(), "User abort!");
  // The abort follows the announcement of the spectrum directly: no Found line comes between, so
  // the interrupted spectrum was not evaluated.
  EXPECT_EQ(lines[lines.size() - 2], "Taking spectrum of Cu2p3");
  EXPECT_EQ(linesStartingWith("DAC calibration completed"), 0u);
  expectIdle(true);
}

TEST_F(DacCalibrationTest, TheAbortQuestionAnsweredNoGoesOn) {
  fitted({122.52, 932.60});
  QTimer::singleShot(0, [&] {
    dialogs.expectMsgBox("Abort DAC calibration?", ui::vbNo);
    // During the calibration the panel's accumulate button asks the same question as the page's
    // own button. Answered No, it leaves the procedure state and the Abort caption as they were,
    // and the run goes on to completion.
    panel().clickObject(BT_Accumulate);
    // The detector-width page cannot start meanwhile.
    EXPECT_EQ(form_->procState, SP_DAC);
    EXPECT_EQ(form_->BtnDACStart().text(), "Abort");
  });
  start();
  EXPECT_EQ(log().back(), "DAC calibration completed");
  expectIdle(false);
}

// The number of queued energies tells how far a run gets before it is refused. Bad supply settings
// and missing X-rays stop it before the first spectrum, while a zero constant and a wrong
// separation show up after both lines were measured. For the wrong separation, 980.0 - 122.52 is
// 857.48 eV.
TEST_F(DacCalibrationTest, RefusalsOfARunWriteNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<double> energies;
    const char* error;
  };
  const Case cases[] = {
      {"X-rays off",
       [&] { panel().setObjValue(CB_XrayOperate, 0); },
       {},
       "Please prepare X-ray gun and place it in operate mode before beginning this procedure."},
      {"constant 0",
       [] { configuration().writeString("Cal_V0_Q41", "0"); },
       {122.30, 932.58},
       "The DAC constant Cal_V0_Q41 is 0 and cannot be scaled"},
      {"another line",
       [] {},
       {122.52, 980.0},
       "The measured separation 857.48 eV is too far from 810.08 eV to be the Cu 2p3/2 and Cu 3s lines"},
      {"supply type",
       [] { registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey).writeDword("SupplyType", 5); },
       {},
       "SupplyType 5 is not a supply of the table (0 to 2)"},
      {"supply range",
       [] {
         auto parameters = registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey);
         parameters.writeDword("SupplyType", 2);
         parameters.writeDword("SupplyRange", 3);
       },
       {},
       "SupplyRange 3 is not a range of the table (0 to 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    form_->FillConfigurationSheet();
    // Read after arrange(), since the constant 0 case writes the value itself. For the others this
    // is an absent value, and it has to stay absent.
    const auto before = configuration().readString("Cal_V0_Q41");
    form_->MemoDAC().clear();
    fitted(c.energies);
    // Failed checks raised during the run are answered Continue, so that the run goes on to its
    // own error report. The policy is emptied again right after start() to keep it from covering
    // the checks of later cases.
    ui::setFailedCheckPolicy([](const std::string&) { return ui::CheckAnswer::Continue; });
    dialogs.expectMsgBox(c.error, ui::vbOK);
    start();
    ui::setFailedCheckPolicy({});
    EXPECT_EQ(log().back(), std::string("Aborting due to exception: ") + c.error);
    EXPECT_EQ(configuration().readString("Cal_V0_Q41"), before);
    // One announcement is logged per spectrum and one energy is queued per spectrum, so equal
    // counts mean the refusal came at the expected point.
    EXPECT_EQ(linesStartingWith("Taking spectrum"), c.energies.size());
    expectIdle(true);
    // Back to a fresh configuration.
    configuration().deleteValue("Cal_V0_Q41");
    // The cases share one form and one registry. A supply setting or X-ray state left over would
    // make the next case fail for the wrong reason.
    auto parameters = registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey);
    parameters.deleteValue("SupplyType");
    parameters.deleteValue("SupplyRange");
    panel().setObjValue(CB_XrayOperate, 1);
  }
}

TEST_F(DacCalibrationTest, AnEmptyConfigurationValueEndsTheRunWritingNothing) {
  struct Case {
    const char* name;
    DWORD supplyType;
    std::vector<double> energies;
  };
  // The range is emptied under SupplyType 2, for which the range selects the constant to scale.
  // The constant itself is emptied under type 0, where Cal_V0_Q41 is the one in use, and it is
  // missed after the two spectra, when it is to be scaled.
  const Case cases[] = {{"SupplyType", 0, {}}, {"SupplyRange", 2, {}}, {"Cal_V0_Q41", 0, {122.30, 932.58}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey).writeDword("SupplyType", c.supplyType);
    form_->FillConfigurationSheet();
    // The entry is emptied in the configurator after the sheet is filled, and no WriteToRegistry
    // follows, so the run meets the Empty value while the registry stays as it was.
    COM_CHECK(form_->Configurator()->put_ValueEntry(com::Bstr(c.name), com::Variant()));
    form_->MemoDAC().clear();
    fitted(c.energies);
    const std::string error = std::string("The configuration has no value ") + c.name;
    dialogs.expectMsgBox(error, ui::vbOK);
    start();
    EXPECT_EQ(log().back(), "Aborting due to exception: " + error);
    EXPECT_EQ(linesStartingWith("Taking spectrum"), c.energies.size());
    EXPECT_TRUE(energies_.empty());
    EXPECT_FALSE(configuration().readString("Cal_V0_Q41"));
    expectIdle(true);
  }
}

TEST_F(DacCalibrationTest, AStartTheControllerRefusesEndsTheRun) {
  // A read of the detector is outstanding: the controller takes no accumulation meanwhile.
  com::ComPtr<IDetector> detector;
  ASSERT_EQ(controller_->GetDetector(detector.out()), S_OK);
  // With an empty queue, a fit of any spectrum would fail the test. The refusal has to end the run
  // before that.
  fitted({});
  dialogs.expectMsgBox("Spectrometer busy/locked", ui::vbOK);
  withClockRunning(
      [&] {
        // The read is issued before the click, so it is still outstanding when the calibration
        // asks for its first accumulation. Cu3s1 is therefore announced in the log although its
        // spectrum never started.
        LONG readId = 0;
        ASSERT_EQ(detector->ReadData(&readId), S_OK);
        form_->BtnDACStart().click();
      },
      100);
  EXPECT_EQ(log(), (std::vector<std::string>{"Beginning DAC calibration", "Taking spectrum of Cu3s1",
                                             "Aborting due to exception: Spectrometer busy/locked"}));
  EXPECT_FALSE(configuration().readString("Cal_V0_Q41"));
  expectIdle(true);
}

TEST_F(DacCalibrationTest, AFailedFetchOfTheSpectrumEndsTheRunWithTheControllersText) {
  fitted({});
  // The spectrum's end is told after the accumulation was stopped elsewhere: there is no data.
  QTimer::singleShot(0, [&] {
    // The order matters: the accumulation is stopped first, so that the completion call that
    // follows finds the controller without data and the fetch fails with its text.
    EXPECT_EQ(controller_->AbortAccumulation(), S_OK);
    form_->CalibrationSpectrumComplete();
  });
  const std::string error = "GetSpectrumData: Spectrometer is not acquiring data";
  dialogs.expectMsgBox(error, ui::vbOK);
  start();
  EXPECT_EQ(log().back(), "Aborting due to exception: " + error);
  EXPECT_FALSE(form_->ScanRecord.complete);
  EXPECT_EQ(linesStartingWith("Found"), 0u);
  expectIdle(true);
}

TEST_F(DacCalibrationTest, ARegistryThatRefusesTheConstantEndsTheRun) {
  fitted({122.30, 932.58});
  const auto fit = form_->DacFittedEnergy;
  form_->DacFittedEnergy = [&](const TScanRecord& record) {
    // One energy left means the first pass's Cu 2p3/2 is being fitted, the last step before the
    // constant is scaled. Locking the hive here lets the measurement succeed and makes the write
    // fail.
    if (energies_.size() == 1) registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true);
    return fit(record);
  };
  dialogs.expectMsgBox("", ui::vbOK);
  start();
  // Unlocked before the checks, so that a failing check cannot leave the hive read-only for what
  // comes after.
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false);
  const auto lines = log();
  // The change is logged before it is written, so this line appears even though the registry took
  // nothing.
  EXPECT_EQ(lines[lines.size() - 2], "Increasing DAC constant from 40.00 to 40.01");
  EXPECT_TRUE(lines.back().starts_with("Aborting due to exception: ")) << lines.back();
  // The reason after the prefix must not be blank; its wording is left open.
  EXPECT_GT(lines.back().size(), std::string("Aborting due to exception: ").size());
  EXPECT_FALSE(configuration().readString("Cal_V0_Q41"));
  expectIdle(true);
}

TEST_F(DacCalibrationTest, TheRunEndsAfterTenPassesThatDoNotConverge) {
  std::vector<double> energies;
  // The scripted energies do not react to the constant, so the separation stays at 810.28 eV
  // however often it is scaled. Ten passes need twenty energies.
  for (int pass = 0; pass < 10; ++pass) energies.insert(energies.end(), {122.30, 932.58});
  fitted(energies);
  dialogs.expectMsgBox("The separation is still 810.28 eV after 10 passes", ui::vbOK);
  start();
  EXPECT_EQ(linesStartingWith("Increasing"), 10u);
  // Each pass multiplies the constant by 810.28 / 810.08, which makes about 40.099 after ten. The
  // last value stays stored although the run ends with an error.
  EXPECT_NEAR(stored("Cal_V0_Q41"), kConfigured * std::pow(810.28 / 810.08, 10), 1e-9);
  expectIdle(true);
}

TEST_F(DacCalibrationTest, AQ46InRange1ScalesItsOwnConstant) {
  auto parameters = registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey);
  parameters.writeDword("SupplyType", 2);
  parameters.writeDword("SupplyRange", 1);
  form_->FillConfigurationSheet();
  fitted({122.30, 932.58, 122.52, 932.60});
  start();
  EXPECT_EQ(linesStartingWith("Increasing DAC constant from 163.90 to 163.94"), 1u);
  // 163.9 * 810.28 / 810.08 is about 163.9405, logged as 163.94. The constant belongs to the
  // selected supply and range, so Cal_V0_Q41 must keep its 40.
  EXPECT_NEAR(stored("Cal_V0_1500_Q46"), 163.9 * 810.28 * 0.0012344459806438869, 1e-12);
  EXPECT_EQ(stored("Cal_V0_Q41"), kConfigured);
  EXPECT_EQ(log().back(), "DAC calibration completed");
  expectIdle(false);
}

TEST_F(DacCalibrationTest, TheStartRefusesWhileSomethingRunsOrIsMissing) {
  // Three refusals follow in turn: a busy spectrometer state, another procedure, and a form
  // without a spectrometer. Each state is put back before the next click, so that a box can come
  // from one cause alone.
  form_->spState = ST_ACCUMULATING;
  dialogs.expectMsgBox("Please stop the currently running procedure before starting this one", ui::vbOK);
  form_->BtnDACStart().click();
  form_->spState = ST_IDLE;
  form_->procState = SP_DETECTOR_WIDTH;
  dialogs.expectMsgBox("Please stop the currently running procedure before starting this one", ui::vbOK);
  form_->BtnDACStart().click();
  form_->procState = SP_NONE;
  TSpControllerForm unbound;
  dialogs.expectMsgBox("Spectrometer unavailable", ui::vbOK);
  unbound.BtnDACStart().click();
  // Empty memos show that the refusal comes before the first log line, and no pending dialog means
  // that each scripted box was raised.
  EXPECT_EQ(form_->MemoDAC().toPlainText(), "");
  EXPECT_EQ(unbound.MemoDAC().toPlainText(), "");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DacCalibrationTest, ADetectorFailureAnsweredYesEndsTheRun) {
  boards_->silenceInterrupt(true);
  dialogs.expectMsgBox("Detector Failure, Abort?", ui::vbYes);
  // Two boxes are expected in this order: the question during the spectrum, then the error that
  // ends the run.
  dialogs.expectMsgBox("Detector failure: the calibration spectrum was stopped", ui::vbOK);
  start();
  boards_->silenceInterrupt(false);
  EXPECT_EQ(log().back(), "Aborting due to exception: Detector failure: the calibration spectrum was stopped");
  expectIdle(true);
}

// The failure ended the controller's accumulation: after No no completion follows, and the run ends
// with the reason rather than waiting for ever.
TEST_F(DacCalibrationTest, ADetectorFailureAnsweredNoEndsTheRunOnceTheAccumulationHasEnded) {
  boards_->silenceInterrupt(true);
  dialogs.expectMsgBox("Detector Failure, Abort?", ui::vbNo);
  dialogs.expectMsgBox("Detector failure: the calibration spectrum was stopped", ui::vbOK);
  start();
  boards_->silenceInterrupt(false);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(log().back(), "Aborting due to exception: Detector failure: the calibration spectrum was stopped");
  expectIdle(true);
}

TEST_F(DacCalibrationTest, TheCopperLinesAreFoundWhereTheyAre) {
  // Through the cycle and the search and fit, as a pass measures them.
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  auto measure = [&](double lowBe, int scans) {
    // The window runs 20 eV upward from lowBe: 112 to 132 eV around the 3s line and 922 to 942 eV
    // around the 2p3/2 line.
    TScanParams params;
    params.scanned = true;
    params.windowWidth = 20;
    params.npts = 128;
    params.resolutionIndex = 2;
    params.dwell = 200;
    params.xrayMustOperate = true;
    params.xraySelection = XRay400;
    params.lowBe = lowBe;
    params.timeOrScans = scans;
    bool complete = false;
    // The acquisition waits for its spectrum, so the virtual clock has to advance while it runs.
    withClockRunning([&] { complete = form_->AcquireCalibrationSpectrum(params, TSpControllerForm::Calibration::DAC); },
                     100);
    EXPECT_TRUE(complete);
    EXPECT_EQ(form_->ScanRecord.resolutionIndex, 2);
    const CalibrationFit fit = FitCalibrationPeaks(*form_, *engine, TSpControllerForm::Calibration::DAC);
    com::ComPtr<IPeakList> peaks;
    com::ComPtr<IPeak> peak;
    // Stays 0 when no single peak is found, which is the result expected of the gold sample below.
    double be = 0;
    if (FindSinglePeak(fit.group.get(), peaks, peak)) COM_CHECK(peak->get_Be(&be));
    return be;
  };
  const double be3s = measure(112, 2);
  const double be2p = measure(922, 1);
  EXPECT_NEAR(be3s, 122.52, 0.05);
  EXPECT_NEAR(be2p, 932.60, 0.05);
  EXPECT_NEAR(be2p - be3s, 810.08, 0.05);
  // The gold sample has nothing there, once the instrument has looked at the sample again.
  simulation().writeString("Sample", "Au");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  EXPECT_EQ(measure(112, 2), 0);
  // The spectra were acquired without the start button, so no procedure is there to put the form
  // back to idle.
  form_->ReturnToIdle();
}

TEST_F(DacCalibrationTest, TheGoldSampleHasNoCopperToFind) {
  simulation().writeString("Sample", "Au");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  dialogs.expectMsgBox("Unable to find Cu3s! Aborting...", ui::vbOK);
  start();
  EXPECT_EQ(log().back(), "Aborting due to exception: Unable to find Cu3s! Aborting...");
  // The text is logged once by itself and once behind the exception prefix. Counting by line start
  // finds the first of them.
  EXPECT_EQ(linesStartingWith("Unable to find Cu3s! Aborting..."), 1u);
  expectIdle(true);
}

// The instrument's supply constant 0.3 % above the configured one.
class DacTruthTest : public DacCalibrationTest {
 protected:
  // Written to the simulation's settings alone, so the configuration still says 40.00 while the
  // instrument behaves as 40.12. The calibration has to find the difference from its spectra.
  void prepare() override { simulation().writeString("Cal_V0_Q41", "40.12"); }
};

TEST_F(DacTruthTest, TheCalibrationFindsTheTrueConstantAndTheCopperLinesThen810_08Apart) {
  start();
  // The first pass measures the separation 0.3 % wide.
  ASSERT_EQ(linesStartingWith("Increasing DAC constant from 40.00 to "), 1u);
  // Kept in a variable because first is an iterator into it. The assertion above ensures that
  // there is a matching line to dereference.
  const auto passes = log();
  const auto first =
      std::ranges::find_if(passes, [](const std::string& line) { return line.starts_with("Increasing"); });
  EXPECT_NEAR(std::stod(first->substr(std::string("Increasing DAC constant from 40.00 to ").size())), 40.12, 0.01);
  // One pass corrects nearly the whole error, since the separation scales with the constant; a
  // second change is allowed for the uncertainty of a fitted peak.
  EXPECT_LE(linesStartingWith("Increasing") + linesStartingWith("Decreasing"), 2u);
  EXPECT_EQ(log().back(), "DAC calibration completed");
  const double constant = stored("Cal_V0_Q41");
  // The margin is about 0.02, while the starting value 40.00 is 0.12 away, so an uncalibrated
  // constant would fail.
  EXPECT_NEAR(constant, 40.12, 40.12 * 0.0005);
  EXPECT_EQ(std::stod(configurationPageValue("Cal_V0_Q41")), constant);
  expectIdle(false);
  // The next pass measures the lines at their separation and changes nothing.
  form_->MemoDAC().clear();
  start();
  const auto lines = log();
  // Six lines are the start, two announcements, two results and the completion. The count rules
  // out a second pass and fixes the results at indexes 2 and 4.
  ASSERT_EQ(lines.size(), 6u);
  const double be3s = std::stod(lines[2].substr(std::string("Found Cu3s at ").size()));
  const double be2p = std::stod(lines[4].substr(std::string("Found Cu2p3 at ").size()));
  EXPECT_NEAR(be2p - be3s, 810.08, 0.05);
  EXPECT_EQ(stored("Cal_V0_Q41"), constant);
  expectIdle(false);
}

}  // namespace
}  // namespace setup_test

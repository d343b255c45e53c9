// The detector-width and pass-energy calibration, on the real controller over the simulated
// boards looking at a gold sample, with the virtual clock and scripted dialogs.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>

#include "CommaLocale.h"
#include "AuDoublet.h"
#include "CalibrationFixture.h"
#include "ControlForm2.h"
#include "SetupMessages.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"

namespace setup_test {
namespace {

using namespace setup;

constexpr const char* kDetectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";
constexpr const char* kSetupKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\TarnexSetup";

std::string entry(const char* name, int res) { return name + std::to_string(res); }

using Pair = std::optional<std::pair<double, double>>;
// A doublet that asks for no change: 87.66 - 83.98 is 3.68 eV, and its 4f7/2 energy needs no
// pass-energy correction.
const Pair kExact = std::pair(83.98, 87.66);

// The tests queue doublets with measured(), run the procedure through the fixture's start(), and
// check the log, the registry values and the recorded scan requests. For each of resolutions 2 to
// 4 the procedure measures the width unscanned until the doublet is 3.68 eV wide, corrects the
// pass energy from the 4f7/2 position, then takes a scanned spectrum for the final correction.
// Resolution 1 is derived from resolution 2 and scanned once at the end.
class DetectorWidthTest : public CalibrationTest {
 protected:
  DetectorWidthTest() : CalibrationTest("Au") {}
  QPushButton& startButton() override { return form_->BtnDtWdStart(); }
  QPlainTextEdit& memo() override { return form_->MemoDetCalib(); }

  static registry::Key detector() { return registry::Key::create(HKEY_LOCAL_MACHINE, kDetectorKey); }
  static std::optional<std::string> constants(int res) { return detector().readString(entry("DetConstantsRes", res)); }
  // Every value the calibration may write, as the registry holds it.
  static std::vector<std::optional<std::string>> written() {
    std::vector<std::optional<std::string>> values;
    for (int res = 1; res <= 5; ++res) {
      values.push_back(configuration().readString(entry("DetWidthRes", res)));
      values.push_back(configuration().readString(entry("PassEvRes", res)));
      values.push_back(constants(res));
    }
    return values;
  }

  // Returns the lines themselves, for tests that read numbers out of them; the fixture's
  // linesStartingWith gives their count.
  std::vector<std::string> linesStartingWithText(const std::string& start) {
    std::vector<std::string> lines;
    std::ranges::copy_if(log(), std::back_inserter(lines),
                         [&](const std::string& line) { return line.starts_with(start); });
    return lines;
  }
  // The measured pairs to come, in order, in place of the search and fit; none: fewer than two peaks.
  void measured(const std::vector<std::optional<std::pair<double, double>>>& pairs) {
    // Replaces the pairs left from an earlier run. The recorded requests are not cleared, so a
    // test that counts them should run the procedure once.
    pairs_.assign(pairs.begin(), pairs.end());
    form_->AuMeasuredEnergies = [this](const TScanRecord& record) -> std::optional<std::pair<double, double>> {
      // Keeps a copy of the scan parameters alone, without the rest of the record, for checks
      // after the run.
      requests_.push_back(static_cast<const TScanParams&>(record));
      EXPECT_FALSE(pairs_.empty()) << "a spectrum more than expected";
      // A surplus spectrum has already failed the test above. Answering as if no two peaks were
      // found lets the procedure end and avoids front() on an empty deque.
      if (pairs_.empty()) return std::nullopt;
      auto pair = pairs_.front();
      pairs_.pop_front();
      return pair;
    };
  }
  // Abort, answered Yes, pressed during the spectrum after the last measured pair; then the
  // boxes the abort raises.
  void abortAfterTheLastPair(const std::vector<std::string>& boxes = {}) {
    // Wraps the hook in place at this moment, so measured() has to be called first; called later,
    // it would overwrite the wrapper.
    const auto fit = form_->AuMeasuredEnergies;
    form_->AuMeasuredEnergies = [this, fit, boxes](const TScanRecord& record) {
      // Looked at before fit() pops, a size of 1 means the last pair is being handed out. The zero
      // timer fires when events are next processed, during the spectrum that follows.
      if (pairs_.size() == 1)
        QTimer::singleShot(0, [this, boxes] {
          dialogs.expectMsgBox("Abort detector width setup?", ui::vbYes);
          // All boxes are scripted before the click, because the click raises the question and the
          // abort may raise the others. They are captured by value, since the timer fires long
          // after the caller's arguments are gone.
          for (const std::string& box : boxes) dialogs.expectMsgBox(box, ui::vbOK);
          form_->BtnDtWdStart().click();
        });
      return fit(record);
    };
  }
  // Short accumulations: one second unscanned, one scan.
  void shortTimes() {
    // Columns 1 to 3 stand for resolutions 2 to 4. Row 1 holds the unscanned seconds and row 2 the
    // number of scans.
    for (int col = 1; col <= 3; ++col) {
      form_->SheetAcqTime().setNumberRC(1, col, 1);
      form_->SheetAcqTime().setNumberRC(2, col, 1);
    }
  }
  // Resolution 2's doublet measured 3.68 eV apart for 3.60, on constants of its own; no two peaks
  // at resolution 3.
  void narrowDoubletOfRes2() {
    // The four pairs are used up in this order: the narrow doublet, which rescales the width; an
    // exact one, which confirms it; an exact one for the scanned pass-energy spectrum; and none at
    // resolution 3, which ends the run with the box scripted here.
    shortTimes();
    COM_CHECK(form_->Configurator()->put_ValueEntry(com::Bstr("DetConstantsRes2"),
                                                    com::Variant(com::Bstr("0.0001, 0.002,0.04"))));
    COM_CHECK(form_->Configurator()->WriteToRegistry());
    measured({std::pair(84.0, 87.60), kExact, kExact, std::nullopt});
    dialogs.expectMsgBox("Unable to find two Au peaks! Aborting...", ui::vbOK);
  }

  std::deque<std::optional<std::pair<double, double>>> pairs_;
  std::vector<TScanParams> requests_;
};

// The instrument's detectors 2 % narrower than configured and its pass energies 0.15 eV higher
// at resolutions 2 to 4.
class DetectorWidthTruthTest : public DetectorWidthTest {
 protected:
  // The configuration gets linear constants that match its own widths, while the simulation gets
  // the differing true values. The procedure has to close the gap from its spectra. Resolutions 1
  // and 5 get no true values of their own.
  void prepare() override {
    for (int res = 1; res <= 5; ++res)
      detector().writeString(entry("DetConstantsRes", res), "0,0," + std::to_string(configuredWidth(res) / 128));
    for (int res = 2; res <= 4; ++res) {
      simulation().writeString(entry("DetWidthRes", res), std::to_string(trueWidth(res)));
      simulation().writeString(entry("PassEvRes", res), std::to_string(truePassEnergy(res)));
    }
  }
  void SetUp() override {
    DetectorWidthTest::SetUp();
    // The controller takes up the configuration as it stands.
    withClockRunning([&] { ASSERT_EQ(controller_->InitializeSpectrometer(VARIANT_TRUE), S_OK); });
  }
  // Au 4f7/2 as a scanned measurement at the resolution sees it.
  double scanned4f7(int res) {
    // Taken outside the procedure, with the values now in force. The window covers 75.82 to 95.82
    // eV, the same range as the procedure's own scans, and resolutionIndex counts from 0.
    TScanParams params;
    params.scanned = true;
    params.lowBe = 75.82;
    params.windowWidth = 20;
    params.npts = 128;
    params.timeOrScans = 3;
    params.resolutionIndex = res - 1;
    params.xrayMustOperate = true;
    params.xraySelection = XRay400;
    // The energies start at 0, so a measurement that fails is also caught by the caller's
    // comparison with the 4f7/2 energy.
    double be4f7 = 0, be4f5 = 0;
    withClockRunning([&] { EXPECT_TRUE(form_->MeasureAuDoublet(params, be4f7, be4f5)); }, 100);
    return be4f7;
  }
  // The third coefficient is the width of one channel, so 128 channels make the width of the whole
  // detector.
  static double configuredWidth(int res) { return sim::InstrumentSettings{}.channelCoefficients[res - 1][2] * 128; }
  static double trueWidth(int res) { return configuredWidth(res) * 0.98; }
  static double truePassEnergy(int res) { return sim::InstrumentSettings{}.passEnergy[res - 1] + 0.15; }
};

TEST_F(DetectorWidthTruthTest, TheProcedureFindsTheTrueWidthsAndPassEnergies) {
  start();
  const auto found = linesStartingWithText("Found Au4f7 at ");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  for (int res = 2; res <= 4; ++res) {
    // The configured width is 2 % off, so a 1 % margin fails if nothing was corrected. In the same
    // way 0.02 eV is well inside the 0.15 eV by which the pass energy starts off.
    EXPECT_NEAR(stored(entry("DetWidthRes", res)), trueWidth(res), trueWidth(res) * 0.01) << res;
    EXPECT_NEAR(stored(entry("PassEvRes", res)), truePassEnergy(res), 0.02) << res;
    EXPECT_EQ(std::stod(configurationPageValue(entry("DetWidthRes", res))), stored(entry("DetWidthRes", res)));
    EXPECT_EQ(std::stod(configurationPageValue(entry("PassEvRes", res))), stored(entry("PassEvRes", res)));
  }
  // Resolution 1 is not fitted for its width: it gets half of resolution 2's. The small margin
  // allows for the rounding of the stored text.
  EXPECT_NEAR(stored("DetWidthRes1"), 0.5 * stored("DetWidthRes2"), 1e-6);
  EXPECT_EQ(stored("DetWidthRes5"), configuredWidth(5));  // a Q41 supply
  expectIdle(false);
  // The final test of the values is a fresh scan at each resolution, the derived one included: the
  // 4f7/2 line has to appear at its energy.
  for (int res = 1; res <= 4; ++res) EXPECT_NEAR(scanned4f7(res), kAu4f7, 0.02) << res;

  // Measured again, the widths stand and the pass energies end where they were.
  const auto before = written();
  form_->MemoDetCalib().clear();
  start();
  EXPECT_EQ(linesStartingWith("Increasing") + linesStartingWith("Decreasing"), 0u);
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  EXPECT_EQ(linesStartingWith("Changing pass energy"), 0u);
  for (const auto& line : linesStartingWithText("Found Au4f7 at ")) {
    double be4f7 = 0, be4f5 = 0;
    // Both numbers must be read, otherwise the checks below would compare the zeros the variables
    // start with.
    ASSERT_EQ(std::sscanf(line.c_str(), "Found Au4f7 at %lf, Au4f5 at %lf", &be4f7, &be4f5), 2);
    EXPECT_NEAR(be4f5 - be4f7, kAu4fSeparation, 0.02) << line;
    EXPECT_NEAR(be4f7, kAu4f7, 0.02) << line;
  }
  for (int res = 2; res <= 4; ++res) {
    // The texts are compared, not the numbers, so even a change in the last digit would show.
    EXPECT_EQ(configuration().readString(entry("DetWidthRes", res)), before[3 * (res - 1)]);
    EXPECT_EQ(configuration().readString(entry("PassEvRes", res)), before[3 * (res - 1) + 1]) << res;
  }
  expectIdle(false);
}

// The same instrument on a Q46 supply in its 3000 V range.
class DetectorWidthQ46TruthTest : public DetectorWidthTruthTest {
 protected:
  void prepare() override {
    // The base class sets the narrower detectors and higher pass energies first; the supply
    // settings are added to them.
    DetectorWidthTruthTest::prepare();
    auto parameters = registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey);
    parameters.writeDword("SupplyType", 2);
    parameters.writeDword("SupplyRange", 2);
  }
};

TEST_F(DetectorWidthQ46TruthTest, TheProcedureDerivesResolutions1And5) {
  start();
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  for (int res = 2; res <= 4; ++res) {
    EXPECT_NEAR(stored(entry("DetWidthRes", res)), trueWidth(res), trueWidth(res) * 0.01) << res;
    EXPECT_NEAR(stored(entry("PassEvRes", res)), truePassEnergy(res), 0.02) << res;
  }
  EXPECT_NEAR(stored("DetWidthRes1"), 0.5 * stored("DetWidthRes2"), 1e-6);
  // With this supply resolution 5 gets a fifth of resolution 2's width, in addition to the half
  // that resolution 1 gets.
  EXPECT_NEAR(stored("DetWidthRes5"), 0.2 * stored("DetWidthRes2"), 1e-6);
  for (const char* derived : {"DetWidthRes1", "DetWidthRes5"})
    EXPECT_EQ(std::stod(configurationPageValue(derived)), stored(derived)) << derived;
  expectIdle(false);
  for (int res = 1; res <= 4; ++res) EXPECT_NEAR(scanned4f7(res), kAu4f7, 0.02) << res;
}

TEST_F(DetectorWidthTest, TheCopperSampleHasNoGoldDoublet) {
  simulation().writeString("Sample", "Cu");
  // The simulated instrument looks at its sample at intervals. Without this step it could still
  // present gold to the first spectrum.
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  shortTimes();
  const auto before = written();
  dialogs.expectMsgBox("Unable to find two Au peaks! Aborting...", ui::vbOK);
  // No pairs are queued, so the real search runs on the copper spectrum. It must fail at the first
  // measurement, before anything is written.
  start();
  EXPECT_EQ(linesStartingWith("Unable to find two Au peaks! Aborting..."), 1u);
  EXPECT_EQ(log().back(), "Aborting due to exception: Unable to find two Au peaks! Aborting...");
  EXPECT_EQ(written(), before);
  expectIdle(true);
}

TEST_F(DetectorWidthTest, WithTheXRaysOffNoSpectrumIsTaken) {
  panel().setObjValue(CB_XrayOperate, 0);
  const char* error = "Please prepare X-ray gun and place it in operate mode before beginning this procedure.";
  dialogs.expectMsgBox(error, ui::vbOK);
  start();
  // The start of the resolution is logged before the X-rays are checked, so that line appears, but
  // no result line does.
  EXPECT_EQ(log(), (std::vector<std::string>{"Beginning calibration of resolution 2",
                                             std::string("Aborting due to exception: ") + error}));
  expectIdle(true);
}

// A fresh configuration's width of resolution 2.
double freshWidth2() { return sim::InstrumentSettings{}.channelCoefficients[1][2] * 128; }
double freshPassEnergy(int res) { return sim::InstrumentSettings{}.passEnergy[res - 1]; }

TEST_F(DetectorWidthTest, AMeasurementWithinTheToleranceWritesNoWidthAndStillAdjustsThePassEnergy) {
  shortTimes();
  // Seven pairs: an unscanned and a scanned spectrum for each of resolutions 2, 3 and 4, then the
  // single scan of resolution 1.
  measured({kExact, kExact, kExact, kExact, kExact, kExact, kExact});
  start();
  EXPECT_EQ(
      log(),
      (std::vector<std::string>{
          "Beginning calibration of resolution 2", "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68",
          "Scanning Au peak for final adjustment to pass energy", "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68",
          "Res2 completed", "Beginning calibration of resolution 3",
          "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68", "Scanning Au peak for final adjustment to pass energy",
          "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68", "Res3 completed",
          "Beginning calibration of resolution 4", "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68",
          "Scanning Au peak for final adjustment to pass energy", "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68",
          "Res4 completed",
          cFormatted("Setting res1 detector width to half of that of res2: %f", stored("DetWidthRes2") / 2),
          "Scanning Au peak for final adjustment to pass energy",
          "Found Au4f7 at 83.98, Au4f5 at 87.66, diff = 3.68"}));
  EXPECT_EQ(linesStartingWith("Increasing") + linesStartingWith("Decreasing") + linesStartingWith("Changing"), 0u);
  EXPECT_NEAR(stored("DetWidthRes2"), freshWidth2(), 1e-6);
  EXPECT_NEAR(stored("DetWidthRes1"), freshWidth2() / 2, 1e-6);
  // The derived constants are halved like the width: the third coefficient becomes half of
  // resolution 2's channel width, and the other two stay 0.
  EXPECT_EQ(constants(1), cFormatted("%.6f,%.6f,%.6f", 0.0, 0.0, freshWidth2() / 128 / 2));
  // The requests: unscanned around the doublet's middle, then scanned over 75.82 to 95.82.
  ASSERT_EQ(requests_.size(), 7u);
  // These indexes count from 0, so 1, 1, 2, 2, 3, 3, 0 are resolutions 2, 3, 4 and finally 1.
  const int resolutions[] = {1, 1, 2, 2, 3, 3, 0};
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const auto& r = requests_[i];
    // The odd requests are the scans that follow each width measurement. The seventh, at index 6,
    // breaks the pattern, because resolution 1 has no width measurement.
    const bool scanned = i % 2 == 1 || i == 6;
    EXPECT_EQ(r.scanned, scanned) << i;
    EXPECT_EQ(r.resolutionIndex, resolutions[i]) << i;
    if (scanned) {
      EXPECT_DOUBLE_EQ(r.lowBe, 75.82) << i;
      EXPECT_DOUBLE_EQ(r.windowWidth, 20) << i;
      EXPECT_EQ(r.npts, 128) << i;
      EXPECT_EQ(r.timeOrScans, 1) << i;
    } else {
      // 85.82 is the middle of 83.98 and 87.66. The scanned window of 20 eV starts 10 eV below it,
      // at 75.82.
      EXPECT_DOUBLE_EQ(r.centerBe, 85.82) << i;
    }
    EXPECT_TRUE(r.xrayMustOperate);
    EXPECT_EQ(r.xraySelection, XRay400);
  }
  expectIdle(false);
}

TEST_F(DetectorWidthTest, ANarrowDoubletWidensTheDetectorAndItsThirdCoefficient) {
  narrowDoubletOfRes2();
  start();
  // A doublet that appears too narrow means the detector is wider than assumed, so the width grows
  // by 3.68 / 3.60, about 1.022.
  const double ratio = 3.68 / 3.60;
  EXPECT_EQ(linesStartingWith(
                cFormatted("Increasing detector width from %.2f to %.2f", freshWidth2(), freshWidth2() * ratio)),
            1u);
  EXPECT_NEAR(stored("DetWidthRes2"), freshWidth2() * ratio, 1e-6);
  // The third coefficient scales with the width, 0.04 becoming about 0.040889. The first two are
  // written back as they were, in the six-decimal form.
  EXPECT_EQ(constants(2), cFormatted("%.6f,%.6f,%.6f", 0.0001, 0.002, 0.04 * ratio));
  EXPECT_NEAR(std::stod(configurationPageValue("DetWidthRes2")), freshWidth2() * ratio, 1e-6);
  // Resolution 3 ended the run; resolution 2's values stay.
  EXPECT_EQ(log().back(), "Aborting due to exception: Unable to find two Au peaks! Aborting...");
  EXPECT_EQ(linesStartingWith("Res2 completed"), 1u);
  // Resolution 1 is derived after resolution 4 is complete. This run ended at resolution 3, so its
  // configured width stands.
  EXPECT_NEAR(stored("DetWidthRes1"), sim::InstrumentSettings{}.channelCoefficients[0][2] * 128, 1e-6);
  expectIdle(true);
}

TEST_F(DetectorWidthTest, TheConstantsAreStoredWithDecimalPointsWhateverTheLocale) {
  narrowDoubletOfRes2();
  // In this locale a decimal comma would be indistinguishable from the commas between the three
  // numbers. The helper's false result means the locale could not be set, and the test is skipped.
  if (!setup_test::underCommaLocale([&] { start(); })) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  EXPECT_EQ(constants(2), "0.000100,0.002000,0.040889");
}

TEST_F(DetectorWidthTest, ConstantsWithoutThreeNumbersAreTakenAsTheLinearDetector) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // none: the configuration answers Empty
  };
  // The first text holds one number followed by something that is not one. In all three cases the
  // expected fallback is 0, 0 and the width divided by 128.
  const Case cases[] = {{"two numbers", "0.1,x"}, {"an empty text", ""}, {"no value", std::nullopt}};
  shortTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->FillConfigurationSheet();
    COM_CHECK(form_->Configurator()->put_ValueEntry(com::Bstr("DetConstantsRes2"),
                                                    c.stored ? com::Variant(com::Bstr(*c.stored)) : com::Variant()));
    // Skipped for the Empty entry, so in that case the run meets Empty in the configurator.
    if (c.stored) COM_CHECK(form_->Configurator()->WriteToRegistry());
    com::Variant width;
    // Read before the run, because the run scales it. The earlier cases have already widened it,
    // so the expected constant cannot be taken from the fresh configuration.
    COM_CHECK(form_->Configurator()->get_ValueEntry(com::Bstr("DetWidthRes2"), &width));
    measured({std::pair(84.0, 87.60), kExact, kExact, std::nullopt});
    dialogs.expectMsgBox("Unable to find two Au peaks! Aborting...", ui::vbOK);
    start();
    // The fallback is scaled like stored constants would be: width / 128, then times 3.68 / 3.60
    // for the narrow doublet.
    EXPECT_EQ(constants(2), cFormatted("%.6f,%.6f,%.6f", 0.0, 0.0, width.changedTo(VT_R8).dblVal / 128 * 3.68 / 3.60));
  }
}

TEST_F(DetectorWidthTest, AnEmptyEntryEndsTheStepWithAnError) {
  struct Case {
    const char* name;
    std::vector<Pair> pairs;
    bool box;  // else only logged
  };
  // The width is needed once a doublet asks for a change, hence the narrow pair. The pass energy
  // is needed once the width is accepted, hence the exact pair, and the run ends before the
  // scanned spectrum. An error in the width step raises a box, one in the pass-energy step is just
  // logged.
  const Case cases[] = {{"DetWidthRes2", {std::pair(84.0, 87.60)}, true}, {"PassEvRes2", {kExact}, false}};
  shortTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->FillConfigurationSheet();
    form_->MemoDetCalib().clear();
    // Taken after the sheet is filled and before the entry is emptied, so it shows what the
    // registry holds when the run begins.
    const auto before = written();
    COM_CHECK(form_->Configurator()->put_ValueEntry(com::Bstr(c.name), com::Variant()));
    measured(c.pairs);
    const std::string error = std::string("The configuration has no value ") + c.name;
    if (c.box) dialogs.expectMsgBox(error, ui::vbOK);
    start();
    EXPECT_EQ(log().back(), "Aborting due to exception: " + error);
    EXPECT_EQ(written(), before);
    EXPECT_TRUE(pairs_.empty());
    expectIdle(true);
  }
}

// The first pair, from the width measurement, is shifted as a whole: its separation stays 3.68 eV
// and the width is accepted, but the 4f7/2 energy is off by the correction. 0.004 eV is too small
// to be stored. 0.05 eV is stored and the scan follows. 0.15 eV is above resolution 2's limit of
// 0.1 eV, so the width is measured once more, which takes the additional exact pair.
TEST_F(DetectorWidthTest, ThePassEnergyFollowsTheMeasured4f7) {
  struct Case {
    double correction;
    std::vector<Pair> pairs;  // up to resolution 3's failed measurement
    bool stored;
    std::size_t recalibrations;
  };
  auto shifted = [](double by) { return Pair(std::pair(83.98 + by, 87.66 + by)); };
  const Case cases[] = {
      {0.004, {shifted(0.004), kExact, std::nullopt}, false, 0},
      {0.05, {shifted(0.05), kExact, std::nullopt}, true, 0},
      {0.15, {shifted(0.15), kExact, kExact, std::nullopt}, true, 1},
  };
  shortTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.correction);
    // The preceding case may have stored a corrected pass energy, so the value is put back and
    // written out before the next one.
    COM_CHECK(form_->Configurator()->put_ValueEntry(com::Bstr("PassEvRes2"), com::Variant(freshPassEnergy(2))));
    COM_CHECK(form_->Configurator()->WriteToRegistry());
    form_->MemoDetCalib().clear();
    measured(c.pairs);
    dialogs.expectMsgBox("Unable to find two Au peaks! Aborting...", ui::vbOK);
    start();
    const double expected = freshPassEnergy(2) + (c.stored ? c.correction : 0);
    EXPECT_NEAR(stored("PassEvRes2"), expected, 1e-6);
    EXPECT_EQ(linesStartingWith("Changing pass energy value from "), c.stored ? 1u : 0u);
    EXPECT_EQ(linesStartingWith("Recalibrating detector width due to pass energy adjustment > 0.1eV"),
              c.recalibrations);
    // The line appears once for the first round and once more for each recalibration.
    EXPECT_EQ(linesStartingWith("Beginning calibration of resolution 2"), 1 + c.recalibrations);
    EXPECT_TRUE(pairs_.empty());
  }
}

TEST_F(DetectorWidthTest, Resolution4TakesUpTo0_4eVWithoutMeasuringItsWidthAgain) {
  shortTimes();
  // The fifth pair is resolution 4's width measurement, 0.3 eV above 83.98. That is within this
  // resolution's limit of 0.4 eV, so the sixth pair serves the scan at once and the seventh
  // resolution 1. A repeated width measurement would need an eighth pair.
  measured({kExact, kExact, kExact, kExact, std::pair(84.28, 87.96), kExact, kExact});
  start();
  EXPECT_NEAR(stored("PassEvRes4"), freshPassEnergy(4) + 0.3, 1e-6);
  EXPECT_EQ(linesStartingWith("Recalibrating"), 0u);
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  expectIdle(false);
}

TEST_F(DetectorWidthTest, OnlyAQ46SupplyDerivesResolution5FromResolution2) {
  shortTimes();
  // A Q41 supply leaves resolution 5 as configured.
  registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey).writeDword("SupplyType", 1);
  form_->FillConfigurationSheet();
  measured({kExact, kExact, kExact, kExact, kExact, kExact, kExact});
  start();
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  EXPECT_EQ(linesStartingWith("Setting res5"), 0u);
  // The value is compared with the fresh configuration, while resolution 2's width divided by 5 is
  // what the second half of the test expects.
  EXPECT_NEAR(stored("DetWidthRes5"), sim::InstrumentSettings{}.channelCoefficients[4][2] * 128, 1e-6);
  expectIdle(false);

  registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey).writeDword("SupplyType", 2);
  // The supply type was changed in the registry, so the form has to take up the configuration
  // again before the second run.
  form_->FillConfigurationSheet();
  form_->MemoDetCalib().clear();
  measured({kExact, kExact, kExact, kExact, kExact, kExact, kExact});
  start();
  EXPECT_EQ(linesStartingWith(cFormatted("Setting res5 detector width to 1/5 of that of res2: %f", freshWidth2() / 5)),
            1u);
  EXPECT_NEAR(stored("DetWidthRes5"), freshWidth2() / 5, 1e-6);
  EXPECT_EQ(constants(5), cFormatted("%.6f,%.6f,%.6f", 0.0, 0.0, freshWidth2() / 128 / 5));
  expectIdle(false);
}

// A separation far from 3.68 eV is taken as a sign that the peaks are not the doublet. Using it
// would spoil the width: 5.00 eV would shrink it by over a quarter, and 0.00 eV cannot be divided
// by. Each case ends on its first spectrum.
TEST_F(DetectorWidthTest, RefusedMeasurementsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<Pair> pairs;
    const char* error;
  };
  const Case cases[] = {
      {"no separation",
       {std::pair(85.0, 85.0)},
       "The peaks at 85.00 and 85.00 eV are 0.00 eV apart: too far from 3.68 eV to be the Au 4f doublet"},
      {"too wide",
       {std::pair(83.0, 88.0)},
       "The peaks at 83.00 and 88.00 eV are 5.00 eV apart: too far from 3.68 eV to be the Au 4f doublet"},
      {"too narrow",
       {std::pair(84.0, 86.0)},
       "The peaks at 84.00 and 86.00 eV are 2.00 eV apart: too far from 3.68 eV to be the Au 4f doublet"},
      {"one peak", {std::nullopt}, "Unable to find two Au peaks! Aborting..."},
  };
  shortTimes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = written();
    measured(c.pairs);
    dialogs.expectMsgBox(c.error, ui::vbOK);
    start();
    EXPECT_EQ(log().back(), std::string("Aborting due to exception: ") + c.error);
    EXPECT_EQ(written(), before);
    expectIdle(true);
  }
}

TEST_F(DetectorWidthTest, TheLoopsEndAfterTenRounds) {
  shortTimes();
  // The scripted pairs do not follow the width, so the separation stays at 3.60 eV and each of the
  // ten measurements widens the detector again. The limit of ten ends the loop before a pass
  // energy is touched.
  std::vector<Pair> narrow(10, std::pair(84.0, 87.60));
  measured(narrow);
  dialogs.expectMsgBox("The separation is still 3.60 eV after 10 measurements", ui::vbOK);
  start();
  EXPECT_EQ(linesStartingWith("Increasing detector width"), 10u);
  EXPECT_EQ(linesStartingWith("Changing pass energy"), 0u);
  expectIdle(true);

  // Each round's pass energy 0.15 eV off: ten width loops, then the error without a box.
  form_->MemoDetCalib().clear();
  // 87.81 - 84.13 is 3.68 eV, so the width is accepted at once, but 84.13 is 0.15 eV too high.
  // This exceeds the limit of 0.1 eV and sends the procedure back to the width in each round, one
  // pair per round.
  measured(std::vector<Pair>(10, std::pair(84.13, 87.81)));
  start();
  EXPECT_EQ(linesStartingWith("Changing pass energy"), 10u);
  EXPECT_EQ(log().back(), "Aborting due to exception: The pass energy of resolution 2 still changes after 10 rounds");
  expectIdle(true);
}

TEST_F(DetectorWidthTest, AUserAbortEndsTheProcedureWhereItIs) {
  shortTimes();
  // During the width measurement: a box, and the procedure ends.
  form_->AuMeasuredEnergies = nullptr;
  QTimer::singleShot(0, [&] {
    dialogs.expectMsgBox("Abort detector width setup?", ui::vbYes);
    // The width step reports its end with a box, so two dialogs are scripted. The scan in the
    // second half raises just the question.
    dialogs.expectMsgBox("User abort", ui::vbOK);
    form_->BtnDtWdStart().click();
  });
  start();
  EXPECT_EQ(log(), (std::vector<std::string>{"Beginning calibration of resolution 2", "User abort!",
                                             "Aborting due to exception: User abort"}));
  expectIdle(true);

  // During resolution 2's pass-energy scan: logged only.
  form_->MemoDetCalib().clear();
  measured({kExact});
  // Called after measured(), whose hook it wraps. The one queued pair is the width measurement, so
  // the abort falls into the scan that follows it.
  abortAfterTheLastPair();
  start();
  const auto lines = log();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "Scanning Au peak for final adjustment to pass energy");
  EXPECT_EQ(lines[lines.size() - 2], "User abort!");
  EXPECT_EQ(lines.back(), "Aborting due to exception: User abort");
  expectIdle(true);
}

TEST_F(DetectorWidthTest, AnAbortDuringResolution1sScanLeavesThroughTheFormsErrorReport) {
  // A Q46 supply would have resolution 5 derived as well. That makes its untouched width at the
  // end a sign that the abort stopped the procedure before that step.
  registry::Key::create(HKEY_LOCAL_MACHINE, kParametersKey).writeDword("SupplyType", 2);
  form_->FillConfigurationSheet();
  shortTimes();
  // Resolution 4's pass-energy scan is the last before resolution 1's.
  measured({kExact, kExact, kExact, kExact, kExact, kExact});
  abortAfterTheLastPair({"User abort"});
  start();
  const auto lines = log();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "Res4 completed");
  EXPECT_EQ(lines[lines.size() - 3],
            cFormatted("Setting res1 detector width to half of that of res2: %f", stored("DetWidthRes2") / 2));
  EXPECT_EQ(lines[lines.size() - 2], "Scanning Au peak for final adjustment to pass energy");
  // Here no exception line follows the abort in the memo; the error reaches the user through the
  // scripted box instead.
  EXPECT_EQ(lines.back(), "User abort!");
  // Resolution 1's width stays written; resolution 5 keeps its configured width.
  EXPECT_NEAR(stored("DetWidthRes1"), stored("DetWidthRes2") / 2, 1e-6);
  EXPECT_NEAR(stored("DetWidthRes5"), sim::InstrumentSettings{}.channelCoefficients[4][2] * 128, 1e-6);
  EXPECT_EQ(linesStartingWith("Setting res5"), 0u);
  EXPECT_TRUE(pairs_.empty());
  expectIdle(true);
}

TEST_F(DetectorWidthTest, TheStartIsRefusedWhileSomethingRuns) {
  form_->procState = SP_DAC;
  dialogs.expectMsgBox("Please stop the currently running procedure before starting this one", ui::vbOK);
  form_->BtnDtWdStart().click();
  form_->procState = SP_NONE;
  TSpControllerForm unbound;
  dialogs.expectMsgBox("Spectrometer unavailable", ui::vbOK);
  unbound.BtnDtWdStart().click();
  // The refusal comes before the first log line, so the memo is still empty.
  EXPECT_EQ(form_->MemoDetCalib().toPlainText(), "");
  EXPECT_EQ(dialogs.pending(), 0u);
}

// Entries are cut to whole numbers, 40.7 giving 40. What is then below 1 is refused, so 0.9 counts
// as no entry. The defaults are 30 seconds in row 1 and 5 scans in row 2, and a text that is not a
// number is reported with its own message.
TEST_F(DetectorWidthTest, AccumulationTimesComeFromTheSheetOrTheirDefaults) {
  struct Case {
    sheet::Value cell;
    int row;
    int expected;
    const char* log;
  };
  const Case cases[] = {
      {sheet::Value::of(0.0), 1, 30, "Invalid accumulation time entry for resolution 2\r\nUsing 30 sec default"},
      {sheet::Value::of(-1.0), 2, 5, "Invalid accumulation time entry for resolution 2\r\nUsing 5 scan default"},
      {sheet::Value::of(0.9), 1, 30, "Invalid accumulation time entry for resolution 2\r\nUsing 30 sec default"},
      {sheet::Value::of(std::string("abc")), 1, 30,
       "Error retrieving accumulation time for resolution 2: The entry \"abc\" is not a number\r\nUsing 30 sec "
       "default"},
      {sheet::Value::of(40.7), 1, 40, nullptr},
      {sheet::Value::of(std::string("12")), 2, 12, nullptr},
  };
  for (const Case& c : cases) {
    form_->MemoDetCalib().clear();
    if (c.cell.kind == sheet::Value::Kind::Text)
      form_->SheetAcqTime().setTextRC(c.row, 1, c.cell.text);
    else
      form_->SheetAcqTime().setNumberRC(c.row, 1, c.cell.number);
    EXPECT_EQ(form_->GetAccumulationTime(1, c.row), c.expected) << c.row << " " << c.cell.text << c.cell.number;
    // The memo shows the line's "\r\n" as one line break.
    EXPECT_EQ(form_->MemoDetCalib().toPlainText(), QString(c.log).replace("\r\n", "\n"));
  }
  // The sheet as the form makes it, and resolutions outside it.
  TSpControllerForm fresh;
  EXPECT_EQ(fresh.SheetAcqTime().colText(1), "Res 2");
  EXPECT_EQ(fresh.SheetAcqTime().colText(3), "Res 4");
  EXPECT_EQ(fresh.SheetAcqTime().rowText(1), "Unscanned secs");
  EXPECT_EQ(fresh.SheetAcqTime().rowText(2), "Scans");
  EXPECT_EQ(fresh.GetAccumulationTime(1, 1), 60);
  EXPECT_EQ(fresh.GetAccumulationTime(3, 1), 30);
  EXPECT_EQ(fresh.GetAccumulationTime(3, 2), 3);
  // Indexes 0 and 4 are resolutions 1 and 5, which have no column in the sheet. They get the
  // defaults of 30 seconds and 5 scans without a line in the memo.
  EXPECT_EQ(fresh.GetAccumulationTime(0, 1), 30);
  EXPECT_EQ(fresh.GetAccumulationTime(4, 2), 5);
  EXPECT_EQ(fresh.MemoDetCalib().toPlainText(), "");
}

// The list is used as a whole or not at all: too few numbers, a negative one, a text that is no
// number or an overlong text are replaced by the defaults, in the form and in the registry. A
// valid list is left as it is. Entry i is the limit of resolution i + 1, so 0.4 belongs to
// resolution 4.
TEST_F(DetectorWidthTest, MaxPeChangeIsTakenOnlyAsFiveNumbersOfAtLeastZero) {
  struct Case {
    std::optional<std::string> stored;
    std::string after;
    double limits[5];
  };
  const std::string defaults = "0.1,0.1,0.2,0.4,0.1";
  const Case cases[] = {
      {std::nullopt, defaults, {0.1, 0.1, 0.2, 0.4, 0.1}},
      {"0.1,0.1,0.2", defaults, {0.1, 0.1, 0.2, 0.4, 0.1}},
      {"0.1,-1,0.2,0.4,0.1", defaults, {0.1, 0.1, 0.2, 0.4, 0.1}},
      {"nan", defaults, {0.1, 0.1, 0.2, 0.4, 0.1}},
      {std::string(600, '1'), defaults, {0.1, 0.1, 0.2, 0.4, 0.1}},
      {"0.05,0.05,0.1,0.2,0.05", "0.05,0.05,0.1,0.2,0.05", {0.05, 0.05, 0.1, 0.2, 0.05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    TSpControllerForm form;
    // Removes what the preceding case stored, so that the first case meets an absent value and the
    // others meet just their own.
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").deleteTree("TarnexSetup");
    if (c.stored) registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).writeString("MaxPeChange", *c.stored);
    form.LoadMaxPeChange();
    EXPECT_EQ(registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).readString("MaxPeChange"), c.after);
    // Exact comparison is right here, since the limits are parsed from the same decimal text as
    // the literals of the table.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form.MaxPeChange[i], c.limits[i]) << i;
  }
  // Another type is replaced as well.
  TSpControllerForm form;
  registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).writeDword("MaxPeChange", 1);
  form.LoadMaxPeChange();
  EXPECT_EQ(registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).readString("MaxPeChange"), defaults);
}
}  // namespace
}  // namespace setup_test

/*
 * Runs single acquisition rows (Scanned, Survey, ResHi, HiSen, Unscanned, IOcontrol) and compares
 * the error text they raise with what the session, viewer and controller hold afterwards. A test
 * picks options, runRow stores them as a script row and calls the row's routine, and an empty
 * string comes back when no error was raised. The rows of a test share one session and one
 * controller, so an accepted row stays active until endAcquisition stops it, and it is stopped
 * before a row that needs an idle controller. Rows are numbered as they are added, which is where
 * the line numbers in the expected messages come from.
 */
#include <gtest/gtest.h>

#include "AcquisitionTest.h"

namespace vornrun::test {
namespace {

// A row that passes the checks: 280 eV upward over a 10 eV window in 1 eV steps, two scans. The
// refusal cases change one entry of it, so the error can be put down to that entry.
const Options kScanned = {{"Scans/time", "2"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}};

// The scanned row's options with one value replaced (or the caption removed, for nullptr).
Options with(const Options& base, const char* caption, const char* value) {
  // The order of the options is kept, because addRow numbers the O and OV fields by position.
  // Captions are compared as strings, not as pointers. A caption that base does not hold is not
  // added, so the result then equals base.
  Options options;
  for (const auto& option : base)
    if (std::string(option.first) != caption)
      options.push_back(option);
    else if (value)
      options.emplace_back(caption, value);
  return options;
}

class AcquisitionRowTest : public AcquisitionTest {
 protected:
  std::string scanned(const Options& options) {
    return runRow("Scanned", options, [this](auto& rs, auto& c, auto& v) { rows.regions.Exscnned(rs, c, v); });
  }
  // Ends what a row started, as the end of its accumulation would.
  void endAcquisition() {
    // The abort waits for the controller's thread, and that thread needs a moving clock to finish,
    // hence the wrapper.
    withClockRunning([&] { session.controls().AbortScan(); });
  }
};

// nscans is compared only when error is empty; the refused cases fill it with 0.
struct ScansCase {
  const char* value;
  long nscans;
  const char* error;
};

class ScansTimeTest : public AcquisitionRowTest, public ::testing::WithParamInterface<ScansCase> {};

TEST_P(ScansTimeTest, GiveTheCountOrTheRefusal) {
  const auto& c = GetParam();
  EXPECT_EQ(scanned(with(kScanned, "Scans/time", c.value)), c.error);
  // A refused row has started nothing, so the test returns here without an abort. An accepted one
  // has to reach endAcquisition below.
  if (*c.error) {
    EXPECT_EQ(viewer.count("NewSpectrum"), 0) << "nothing made";
    EXPECT_FALSE(session.state().AcquisitionActive);
    return;
  }
  EXPECT_EQ(session.state().nscans, c.nscans);
  // The session keeps the count as entered while the controller gets 9999 in place of zero: "5"
  // reads back as 5 in both, "0" as 0 in the session and 9999 here.
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_NumScans), c.nscans > 0 ? c.nscans : 9999);
  EXPECT_TRUE(session.state().AcquisitionActive);
  endAcquisition();
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. "-5" is read as a number and
// refused for its range (10008), while "ten" is neither number nor time (10007). The overflow
// error carries no source, which leaves a blank between the 6 and the colon that runRow puts in.
INSTANTIATE_TEST_SUITE_P(
    Values, ScansTimeTest,
    ::testing::Values(ScansCase{"5", 5, ""}, ScansCase{"2.5", 2, ""}, ScansCase{"3.5", 4, ""}, ScansCase{"0", 0, ""},
                      ScansCase{"-5", 0,
                                "10008 scanned Function: The Scans/time parameter on line 1 must be 0 or more.  Run "
                                "Aborted"},
                      ScansCase{"40000", 0, "6 : Overflow"},
                      ScansCase{"ten", 0,
                                "10007 scanned Function: Scan time parameter on line 1, is not a time or a number of "
                                "scans.  Run aborted."}));

TEST_F(AcquisitionRowTest, AScanTimeBecomesTheScansThatFitIntoIt) {
  EXPECT_EQ(scanned(with(kScanned, "Scans/time", "01:00")), "");
  // One scan: (10 eV + the detector's width) / 1 eV steps of one dwell each.
  const LONG dwell = controllerRead(&ISpectrometerController::get_DetectorDwell);
  // The dwell is a divisor below, so the test stops here if it is not positive.
  ASSERT_GT(dwell, 0);
  const double width = viewer.DetWidth().toDouble();
  EXPECT_GT(width, 0);
  // 60 s are turned into milliseconds and divided by the steps of a scan and the dwell of a step.
  // With a detector 10 eV wide and a dwell of 100 ms this would be 60000 / 20 / 100 = 30 scans.
  EXPECT_EQ(session.state().nscans, std::lround(60.0 * 1 * 1000 / (10 + width) / dwell));
  // Both times are dates counted in days, so 86400 turns their difference into seconds. The
  // expected end counts the 11 points of a 10 eV window in 1 eV steps: 30 scans of 100 ms dwells
  // would give 33 s.
  EXPECT_NEAR((session.state().TimeEnd - session.state().ElapseTime) * 86400,
              11.0 * dwell / 1000 * session.state().nscans, 1e-3);
  endAcquisition();
}

TEST_F(AcquisitionRowTest, ATimeThatIsNoTimeIsShownAndTheRowSkipped) {
  // The box has to be announced before the row runs. The row raises no error for a malformed time,
  // so the box, checked through pending(), is the sign that the value was rejected.
  boxes.expectMsgBox("Time format can not be converted to seconds.  Please correct input and try again.", ui::vbOK);
  EXPECT_EQ(scanned(with(kScanned, "Scans/time", "1:2:3:4")), "");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(viewer.count("NewSpectrum"), 0);
  EXPECT_FALSE(session.state().AcquisitionActive);
}

// A null value makes with() drop the caption, which tests a missing parameter rather than a bad
// one.
struct CheckCase {
  const char* caption;
  const char* value;
  const char* error;
};

class RowCheckTest : public AcquisitionRowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RowCheckTest, RefusesBeforeAnythingIsMade) {
  const auto& c = GetParam();
  EXPECT_EQ(scanned(with(kScanned, c.caption, c.value)), c.error);
  EXPECT_EQ(viewer.count("NewSpectrum"), 0);
  EXPECT_FALSE(session.state().AcquisitionActive);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RowCheckTest,
    ::testing::Values(
        CheckCase{"Scans/time", nullptr,
                  "10006 scanned Function.: Could not find time/scan parameter for line 1. Run Aborted."},
        CheckCase{"LBE", nullptr, "10009 scanned Function: Can not find the LBE parameter on line 1.  Run aborted."},
        CheckCase{"LBE", "1000.5",
                  "10008 scanned Function: The lBE parm on line 1 must be between 0 and 1000 ev.  Run Aborted"},
        CheckCase{"LBE", "low",
                  "10008 scanned Function: The lBE parm on line 1 must be between 0 and 1000 ev.  Run Aborted"},
        CheckCase{"Window Width", nullptr,
                  "10009 scanned Function: Can not find the Window Width parameter on line 1.  Run aborted."},
        CheckCase{"Window Width", "-1",
                  "10008 Scanned Function: The Window Width parameter on line 1 must be between 0 and 1000 ev.  Run "
                  "Aborted"},
        CheckCase{"Ev/Step", nullptr,
                  "10009 Scanned Function: Can not find the Ev/Step parameter on line 1.  Run aborted."},
        CheckCase{"Ev/Step", "0",
                  "10008 Scanned Function: The Ev/Step parameter on line 1 must be > 0 and < = Window width.  Run "
                  "Aborted"},
        CheckCase{"Ev/Step", "10.5",
                  "10008 Scanned Function: The Ev/Step parameter on line 1 must be > 0 and < = Window width.  Run "
                  "Aborted"},
        CheckCase{"Res#", nullptr,
                  "10009 scanned Function: Can not find the Resolution parameter on line 1.  Run aborted."},
        CheckCase{"Res#", "4.6",
                  "10008 scanned Function: The Resolution parameter on line 1 must be between 1 and 4.  Run Aborted"},
        CheckCase{"Res#", "0",
                  "10008 scanned Function: The Resolution parameter on line 1 must be between 1 and 4.  Run Aborted"},
        CheckCase{"Res#", "high",
                  "10008 scanned Function: The Resolution parameter on line 1 must be between 1 and 4.  Run "
                  "Aborted"}));

// The energy of 2000 and the resolution of 9 would be refused too, yet the missing time is what
// gets reported, so its check has to stay ahead of theirs.
TEST_F(AcquisitionRowTest, TheFirstFailingCheckDecides) {
  const Options options = {{"LBE", "2000"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "9"}};
  EXPECT_EQ(scanned(options), "10006 scanned Function.: Could not find time/scan parameter for line 1. Run Aborted.");
}

// Each member's limits are inclusive; a value just beyond them is refused.
TEST_F(AcquisitionRowTest, EachMemberAcceptsItsLimits) {
  struct Limit {
    const char* funcType;
    const char* energyCaption;
    const char* accepted;
    const char* refused;
  };
  // The range depends on the row type: -50 passes for a Survey, whereas a Scanned row already
  // refuses -0.5. The caption differs as well, since ResHi is given its centre energy and the
  // others their low one.
  const Limit limits[] = {{"Scanned", "LBE", "0", "-0.5"},    {"Scanned", "LBE", "1000", "1000.5"},
                          {"Survey", "LBE", "-50", "-50.5"},  {"Survey", "LBE", "1200", "1200.5"},
                          {"ResHi", "CBE", "1500", "1500.5"}, {"HiSen", "LBE", "1000", "1000.5"}};
  for (const auto& limit : limits) {
    // Picks the routine by the type's name. A new type in the table needs its branch here, because
    // with no routine called runRow returns an empty string, which reads as acceptance.
    const auto routine = [&](auto& rs, auto& c, auto& v) {
      const std::string type = limit.funcType;
      if (type == "Scanned") rows.regions.Exscnned(rs, c, v);
      if (type == "Survey") rows.regions.EXSurvey(rs, c, v);
      if (type == "ResHi") rows.regions.ExHiRes(rs, c, v);
      if (type == "HiSen") rows.regions.ExHiSen(rs, c, v);
    };
    // A step as wide as the window is still allowed and leaves two points to a scan. The
    // resolution of 4.5 passes here, whereas 4.6 is refused in the cases above.
    const Options base = {{"Scans/time", "1"}, {"Window Width", "10"}, {"Ev/Step", "10"}, {"Res#", "4.5"}};
    auto options = base;
    // The energy is appended last so that options.back() can swap its value for the refused one
    // further down.
    options.emplace_back(limit.energyCaption, limit.accepted);
    EXPECT_EQ(runRow(limit.funcType, options, routine), "") << limit.funcType << " " << limit.accepted;
    // The accepted row is accumulating by now and is stopped before the next one runs.
    endAcquisition();
    options.back().second = limit.refused;
    // The wording differs from one row type to another, so only the error number is looked for.
    EXPECT_NE(runRow(limit.funcType, options, routine).find("10008"), std::string::npos)
        << limit.funcType << " " << limit.refused;
  }
}

TEST_F(AcquisitionRowTest, TheSurveysWindowHasNoUpperEnd) {
  // 1100 eV is beyond the 1000 eV that the Scanned row's window message names as its limit.
  const Options options = {
      {"Scans/time", "1"}, {"LBE", "0"}, {"Window Width", "1100"}, {"Ev/Step", "5"}, {"Res#", "1"}};
  EXPECT_EQ(runRow("Survey", options, [this](auto& rs, auto& c, auto& v) { rows.regions.EXSurvey(rs, c, v); }), "");
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_NumScans), 9999) << "a survey hands no count on";
  EXPECT_EQ(session.state().nscans, 1);
  endAcquisition();
}

TEST_F(AcquisitionRowTest, TheHeaderTakesTheRowTheRunAndTheRegistry) {
  // Linearisation is switched on and Sig off, so the header flags and the controller's flags can
  // be told apart further down.
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration", "HLin", "1");
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration", "Sig", "0");
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays", "SourceType", "Al");
  // The source is looked up in two steps: SourceType holds "Al", and the value named "Al" holds
  // "AlGroup", which is what the header shows.
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays", "Al", "AlGroup");
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays", "SpotType", "2");
  setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays", "XRays", "7");
  runSetUp.state().RunProjectName = "P";
  runSetUp.state().ActiveRecipeName = "Run";
  const Options options = {
      {"Scans/time", "1"}, {"CBE", "500"}, {"Window Width", "20"}, {"Ev/Step", "1"}, {"Res#", "2"}};
  EXPECT_EQ(runRow("ResHi", options, [this](auto& rs, auto& c, auto& v) { rows.regions.ExHiRes(rs, c, v); }), "");
  // The row gives the centre, so the low end is 500 - 20 / 2 = 490.
  EXPECT_EQ(viewer.LowBE().toDouble(), 490);
  EXPECT_EQ(viewer.CenterBE().toDouble(), 500);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_Lowbe), 490) << "the low energy read back";
  EXPECT_EQ(viewer.comment().toString(), "None Entered");
  EXPECT_EQ(viewer.project().toString(), "P");
  EXPECT_EQ(viewer.cycle().toLong(), 1);
  EXPECT_EQ(viewer.Method().toString(), "HiRes");
  EXPECT_EQ(viewer.Recipe().toString(), "Run");
  EXPECT_TRUE(viewer.RegName().isEmpty()) << "script rows carry no Tag";
  EXPECT_EQ(viewer.Template().toString(), "ResHi template");
  EXPECT_EQ(viewer.count("scriptLineNumber 1"), 1);
  EXPECT_TRUE(viewer.Hlin().toBool());
  EXPECT_FALSE(viewer.Sig().toBool());
  EXPECT_FALSE(viewer.Dither().toBool()) << "an empty value clears the flag";
  EXPECT_EQ(viewer.XRayType().toString(), "AlGroup");
  EXPECT_EQ(viewer.Xray().toLong(), 7);
  EXPECT_EQ(viewer.SpotType().toLong(), 2);
  EXPECT_EQ(viewer.count("saveCDocInPlace"), 1) << "ResHi saves the empty spectrum first";
  EXPECT_EQ(viewer.count("isTemp false"), 1);
  EXPECT_EQ(viewer.count("isScanned true"), 1);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionFlags), CF_HORIZONTAL_LINEARIZATION);
  EXPECT_TRUE(session.polling().ScannedTimer.enabled());
  EXPECT_EQ(session.polling().ScannedTimer.interval(), 200u);
  // A 20 eV window in 1 eV steps has 20 / 1 + 1 = 21 points, both ends included.
  EXPECT_EQ(session.state().LiveBuffer.size(), 21u);
  LONG points = 0;
  viewer.spectrum->get_Npts(&points);
  EXPECT_EQ(points, 21) << "the live buffer is the spectrum's data";
  EXPECT_TRUE(ui::isFormLoaded("frmWaitRes"));
  endAcquisition();
  // The row leaves this form loaded, and the forms are held outside the fixture, so the test
  // unloads it itself.
  ui::forms().unload("frmWaitRes");
}

// The controller lends no detector while it accumulates: a Scanned row aborts the accumulation
// first, a HiSen row does not and fails.
TEST_F(AcquisitionRowTest, HiSenObtainsTheDetectorWithoutAnAbort) {
  auto& in = runSetUp.instrument();
  const Options options = {
      {"Scans/time", "1"}, {"LBE", "280"}, {"Window Width", "10"}, {"Ev/Step", "1"}, {"Res#", "2"}};
  EXPECT_EQ(scanned(options), "");
  // Gives up the detector that the Scanned row obtained, so the HiSen row has to ask the
  // controller for it while the accumulation is still running.
  in.detector = nullptr;
  EXPECT_NE(runRow("HiSen", options, [this](auto& rs, auto& c, auto& v) { rows.regions.ExHiSen(rs, c, v); })
                .find("Detector Locked/Busy"),
            std::string::npos);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionMode), AcqModeScanned) << "not aborted";
  EXPECT_EQ(scanned(with(options, "Res#", "9")),
            "10008 scanned Function: The Resolution parameter on line 3 must be between 1 and 4.  Run Aborted");
  EXPECT_TRUE(in.detector);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionMode), AcqModeNone) << "aborted first";
  in.detector = nullptr;
}

TEST_F(AcquisitionRowTest, NoDocumentEndsTheRowWithoutAcquiring) {
  // With no maker the viewer has no spectrum to hand out, and the row fails with a COM exception.
  viewer.makeSpectrum = nullptr;
  // The error has no VB number, so runRow prints the HRESULT in decimal. The comparison covers its
  // first ten characters, minus sign included.
  EXPECT_EQ(scanned(kScanned).substr(0, 10), std::to_string(DISP_E_EXCEPTION).substr(0, 10));
  EXPECT_FALSE(session.state().AcquisitionActive);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionMode), AcqModeNone);
}

// A registry flag is set by any text but "0"; the controller's own DWORDs count the same.
TEST_F(AcquisitionRowTest, TheFlagsFollowTheRegistry) {
  struct Flags {
    const char *hlin, *sig, *dither;
    long flags;
  };
  // The last column is the sum of the set flags: 1 for Sig, 2 for HLin and 4 for Dither, so all
  // three give 7. Empty text counts as clear just as "0" does: the second row has an empty Dither
  // and yields 1 for Sig alone.
  const Flags cases[] = {{"1", "1", "yes", 7}, {"0", "1", "", 1}, {"0", "0", "0", 0}, {"", "", "x", 4}};
  for (const auto& c : cases) {
    setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration", "hlin", c.hlin);
    setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration", "Sig", c.sig);
    setRegistry("SOFTWARE\\Corvane\\Tarnex\\Configuration", "Dither", c.dither);
    const auto config = AcquisitionConfig::read();
    EXPECT_EQ(correctionFlags(config.dither, config.hlin, config.sig), c.flags) << c.hlin << c.sig << c.dither;
  }
  // Value names in the registry ignore case, so this replaces the "hlin" text that the loop wrote
  // last.
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").writeDword("HLin", 1);
  EXPECT_EQ(scanned(kScanned), "");
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_AcquisitionFlags), CF_HORIZONTAL_LINEARIZATION)
      << "the controller linearises";
  endAcquisition();
}

// The unscanned row: a time is dwell seconds, a number a count.
TEST_F(AcquisitionRowTest, UnscannedRowsHoldATimeAsDwellSeconds) {
  // Each pair is the scan count and the dwell seconds. "01:30" gives no count and 90 s, "90" gives
  // 90 scans and no dwell, and "0" leaves both at zero but still starts acquiring.
  const std::pair<const char*, std::pair<long, long>> cases[] = {{"01:30", {0, 90}}, {"90", {90, 0}}, {"0", {0, 0}}};
  for (const auto& [value, expected] : cases) {
    // The Aperture option is there to show that it has no effect on this kind of row.
    const Options options = {{"Scans/time", value}, {"CBE", "932.6"}, {"Res#", "2"}, {"Aperture", "Both"}};
    EXPECT_EQ(runRow("Unscanned", options, [this](auto& rs, auto& c, auto& v) { rows.unscanned.ExUnscnned(rs, c, v); }),
              "");
    EXPECT_EQ(session.state().nscans, expected.first) << value;
    EXPECT_EQ(session.state().TotalDwell, expected.second) << value;
    EXPECT_TRUE(session.state().AcquisitionActive);
    EXPECT_TRUE(session.polling().UnScannedtimer.enabled());
    EXPECT_EQ(viewer.Method().toString(), "Unscanned");
    EXPECT_NE(controllerRead(&ISpectrometerController::get_ApertureSetting), ApBothEngaged)
        << "an unscanned row applies no aperture";
    endAcquisition();
  }
  EXPECT_EQ(runRow("Unscanned", {{"Scans/time", "5"}, {"CBE", "1000.5"}, {"Res#", "2"}},
                   [this](auto& rs, auto& c, auto& v) { rows.unscanned.ExUnscnned(rs, c, v); }),
            "10008 Unscanned Function: The CBE parm on line 4 must be between 0 and 1000 ev.  Run Aborted");
}

TEST_F(AcquisitionRowTest, IOcontrolAppliesItsOptionsInOrderAndReportsABadWord) {
  // The bad word is reported in a box and not raised as an error, so the row carries on with the
  // options after it.
  boxes.expectMsgBox("Error in Set Aperture: 10005; The Aperture setting, 'Half' on line 1 is not recognized.",
                     ui::vbOK);
  const Options options = {{"Spot Size", "400"}, {"Aperture", "Half"}, {"Flood Gun", "On"}, {"Etch Time", "00:00:05"}};
  // The etch's waits move the clock on by themselves.
  runSetUp.serveEvents() = [this] { step(); };
  // The final false keeps runRow from moving the clock as well. The beam time is then exactly 5000
  // ms, where the depth profile tests, which run with both, need a tolerance.
  EXPECT_EQ(
      runRow(
          "IOcontrol", options, [this](auto& rs, auto& c, auto& v) { rows.unscanned.ExIOcontrol(rs, c, v); }, false),
      "");
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(controllerRead(&ISpectrometerController::get_XRaySpotSetting), XRay400);
  EXPECT_TRUE(controllerRead(&ISpectrometerController::get_ChargeCompensatorGunOn)) << "went on after the aperture";
  EXPECT_EQ(ionGunMs, 5000) << "the etch after the flood gun";
}

}  // namespace
}  // namespace vornrun::test

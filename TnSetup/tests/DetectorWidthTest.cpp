// The detector-width and pass-energy calibration, on the real controller over the simulated
// boards looking at a gold sample, with the virtual clock and scripted dialogs.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>

#include "AuDoublet.h"
#include "ControlForm2.h"
#include "PanelFixture.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"

namespace setup_test {
namespace {

using namespace setup;

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kDetectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";
constexpr const char* kSetupKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\TarnexSetup";
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters";

std::string entry(const char* name, int res) { return name + std::to_string(res); }

class DetectorWidthTest : public PanelTest {
 protected:
  void SetUp() override {
    simulation().writeString("Sample", "Au");
    prepare();
    PanelTest::SetUp();
    ASSERT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    panel().setObjValue(CB_XrayOperate, 1);
  }
  virtual void prepare() {}

  static registry::Key simulation() { return registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey); }
  static registry::Key configuration() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey); }
  static registry::Key detector() { return registry::Key::create(HKEY_LOCAL_MACHINE, kDetectorKey); }
  static double stored(const std::string& name) {
    const auto text = configuration().readString(name);
    return text ? std::stod(*text) : std::nan("");
  }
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

  void start() {
    withClockRunning([&] { form_->BtnDtWdStart().click(); }, 100);
  }
  std::vector<std::string> log() {
    std::vector<std::string> lines;
    for (const QString& line : form_->MemoDetCalib().toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  std::size_t linesStartingWith(const std::string& start) {
    return std::ranges::count_if(log(), [&](const std::string& line) { return line.starts_with(start); });
  }
  std::vector<std::string> linesStartingWithText(const std::string& start) {
    std::vector<std::string> lines;
    std::ranges::copy_if(log(), std::back_inserter(lines),
                         [&](const std::string& line) { return line.starts_with(start); });
    return lines;
  }
  // The measured pairs to come, in order, in place of the search and fit; none: fewer than two peaks.
  void measured(const std::vector<std::optional<std::pair<double, double>>>& pairs) {
    pairs_.assign(pairs.begin(), pairs.end());
    form_->AuMeasuredEnergies = [this](const TScanRecord& record) -> std::optional<std::pair<double, double>> {
      requests_.push_back(static_cast<const TScanParams&>(record));
      EXPECT_FALSE(pairs_.empty()) << "a spectrum more than expected";
      if (pairs_.empty()) return std::nullopt;
      auto pair = pairs_.front();
      pairs_.pop_front();
      return pair;
    };
  }
  std::string configurationPageValue(const std::string& name) {
    auto& sheet = form_->SheetCfg();
    for (int row = 1; row <= sheet.lastRow(); ++row)
      if (sheet.textRC(row, 1) == name) return sheet.textRC(row, 2);
    return "not shown";
  }
  void expectIdle(bool aborted) {
    EXPECT_EQ(form_->BtnDACStart().text(), "Start");
    EXPECT_EQ(form_->BtnDtWdStart().text(), "Start");
    EXPECT_EQ(form_->procState, SP_NONE);
    EXPECT_EQ(form_->spState, ST_IDLE);
    EXPECT_EQ(form_->abortFlag, aborted);
    EXPECT_EQ(mode(), AcqModeNone);
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  // Short accumulations: one second unscanned, one scan.
  void shortTimes() {
    for (int col = 1; col <= 3; ++col) {
      form_->SheetAcqTime().setNumberRC(1, col, 1);
      form_->SheetAcqTime().setNumberRC(2, col, 1);
    }
  }

  std::deque<std::optional<std::pair<double, double>>> pairs_;
  std::vector<TScanParams> requests_;
};

// The instrument's detectors 2 % narrower than configured and its pass energies 0.15 eV higher
// at resolutions 2 to 4. Resolution 2's detector is configured 8 eV wide: the search needs more
// than 2 eV for each line of the doublet.
class DetectorWidthTruthTest : public DetectorWidthTest {
 protected:
  void prepare() override {
    configuration().writeString("DetWidthRes2", "8");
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
    TScanParams params;
    params.scanned = true;
    params.lowBe = 75.82;
    params.windowWidth = 20;
    params.npts = 128;
    params.timeOrScans = 3;
    params.resolutionIndex = res - 1;
    params.xrayMustOperate = true;
    params.xraySelection = XRay400;
    double be4f7 = 0, be4f5 = 0;
    withClockRunning([&] { EXPECT_TRUE(form_->MeasureAuDoublet(params, be4f7, be4f5)); }, 100);
    return be4f7;
  }
  static double configuredWidth(int res) {
    return res == 2 ? 8.0 : sim::InstrumentSettings{}.channelCoefficients[res - 1][2] * 128;
  }
  static double trueWidth(int res) { return configuredWidth(res) * 0.98; }
  static double truePassEnergy(int res) { return sim::InstrumentSettings{}.passEnergy[res - 1] + 0.15; }
};

TEST_F(DetectorWidthTruthTest, TheProcedureFindsTheTrueWidthsAndPassEnergies) {
  start();
  const auto found = linesStartingWithText("Found Au4f7 at ");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  for (int res = 2; res <= 4; ++res) {
    EXPECT_NEAR(stored(entry("DetWidthRes", res)), trueWidth(res), trueWidth(res) * 0.01) << res;
    EXPECT_NEAR(stored(entry("PassEvRes", res)), truePassEnergy(res), 0.02) << res;
    EXPECT_EQ(std::stod(configurationPageValue(entry("DetWidthRes", res))), stored(entry("DetWidthRes", res)));
    EXPECT_EQ(std::stod(configurationPageValue(entry("PassEvRes", res))), stored(entry("PassEvRes", res)));
  }
  EXPECT_NEAR(stored("DetWidthRes1"), 0.5 * stored("DetWidthRes2"), 1e-6);
  EXPECT_EQ(stored("DetWidthRes5"), configuredWidth(5));  // SupplyType 0
  expectIdle(false);
  for (int res = 1; res <= 4; ++res) EXPECT_NEAR(scanned4f7(res), kAu4f7, 0.02) << res;

  // Measured again, the widths stand and the pass energies end where they were.
  const auto before = written();
  form_->MemoDetCalib().clear();
  start();
  EXPECT_EQ(linesStartingWith("Increasing") + linesStartingWith("Decreasing"), 0u);
  EXPECT_EQ(linesStartingWith("Res4 completed"), 1u);
  // Every doublet is 3.68 eV wide now. The unscanned spectra label each channel by its low
  // edge, so the pass energy moves by half a channel there and the scan takes it back.
  for (const auto& line : linesStartingWithText("Found Au4f7 at ")) {
    double be4f7 = 0, be4f5 = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "Found Au4f7 at %lf, Au4f5 at %lf", &be4f7, &be4f5), 2);
    EXPECT_NEAR(be4f5 - be4f7, kAu4fSeparation, 0.025) << line;
  }
  for (int res = 2; res <= 4; ++res) {
    EXPECT_EQ(configuration().readString(entry("DetWidthRes", res)), before[3 * (res - 1)]);
    EXPECT_NEAR(stored(entry("PassEvRes", res)), std::stod(*before[3 * (res - 1) + 1]), 0.02) << res;
  }
  expectIdle(false);
}

TEST_F(DetectorWidthTest, TheStandardSampleHasNoGoldDoublet) {
  simulation().writeString("Sample", "Standard");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  shortTimes();
  const auto before = written();
  dialogs.expectMsgBox("Unable to find two Au peaks! Aborting...", ui::vbOK);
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
  EXPECT_EQ(log(), (std::vector<std::string>{"Beginning calibration of resolution 2",
                                             std::string("Aborting due to exception: ") + error}));
  expectIdle(true);
}

}  // namespace
}  // namespace setup_test

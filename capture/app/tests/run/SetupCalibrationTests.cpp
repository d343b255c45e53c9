// The setup form opened from the program's bar on a root that Bootrig's first run configured,
// each calibration started from its page on the simulated instrument, on a virtual clock.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <cmath>

#include "MachineRoot.h"
#include "chart/Chart.h"
#include "chart/ChartWidget.h"
#include "vornexporttesting/VamasReadBack.h"
#include "MoldedMain.h"
#include "WindowTest.h"
#include "com/Module.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/EngineFixture.h"
#include "fs/MachineRoot.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "sim/SimulatedInstrument.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vornrun/RunEngineHost.h"

namespace vorncap::test {
namespace {

constexpr const char* kConfiguration = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// The clock is made before the simulated driver that waits on it. The process's one simulated
// instrument looks at its sample once a second of the clock; each test's clock starts later than
// any earlier one got to, so that the sample it names is looked at once.
struct VirtualTime {
  static std::uint64_t laterStart() {
    static std::uint64_t tests = 0;
    return ++tests * 10'000'000'000ULL;
  }
  kernel::VirtualClock clock{laterStart()};
};

registry::Key configuration() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration); }

class SetupCalibrationTest : public VirtualTime, public InstalledRootTest {
 protected:
  SetupCalibrationTest() {
    // The root as Bootrig's first run leaves it, and the controller reading it as a new process does.
    configuration().deleteTree("Detector");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(vornexport::test::outputOf(BOOTRIG_PROGRAM, {}), "");
    controller::InitializeFromRegistry(true);
    COM_CHECK(com::registerServerLibrary(SETUP_LIBRARY));
  }
  ~SetupCalibrationTest() override {
    for (const char* name : {"MoldedMain", "BigDisplay"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the setup form from the bar with `sample` in the instrument (the default one of a fresh
  // root when null), and runs `calibrate` on its page `page` before it closes it again.
  void onThePage(const char* sample, const QString& page, const std::function<void(QDialog&)>& calibrate) {
    if (sample) registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", sample);
    clock.advance(sim::SimulatedInstrument::sampleLookInterval);
    MoldedMain* window = LoadMainWindow(host);
    ASSERT_TRUE(window);
    window->attachRunEngine(host);
    window->show();
    bool shown = false;
    dialogs.expectForm("SpControllerForm", [&](ui::ModalDialog& modal) {
      auto& form = dynamic_cast<QDialog&>(modal);
      shown = form.isVisible();
      // The X-ray source operates, as the pages ask.
      for (auto* box : form.findChildren<QCheckBox*>())
        if (box->text() == "Operate" && !box->isChecked()) box->click();
      auto* pages = form.findChild<QTabWidget*>("PageControl1");
      for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->tabText(i) == page) pages->setCurrentIndex(i);
      EXPECT_EQ(pages->tabText(pages->currentIndex()), page);
      calibrate(form);
      form.done(QDialog::Accepted);
    });
    clickBarTool(*window, "mnuSetup");
    EXPECT_TRUE(shown);
  }
  // Clicks the form's visible button `text` (under `parent`) while the clock moves.
  void press(QWidget& parent, const QString& text) {
    QPushButton* found = nullptr;
    for (auto* button : parent.findChildren<QPushButton*>())
      if (button->text() == text && button->isVisible()) found = button;
    ASSERT_NE(found, nullptr) << text.toStdString();
    controller::runWithClockMoving(
        clock, [&] { found->click(); }, 100);
  }
  static QStringList log(QDialog& form, const char* memo) {
    return form.findChild<QPlainTextEdit*>(memo)->toPlainText().split('\n');
  }
  static double stored(const char* name) { return std::stod(configuration().readString(name).value_or("nan")); }

  vornrun::RunEngineHost host;
  ui::ScriptedDialogs dialogs;
};

// Each calibration runs on its reference sample put in by hand, or on the default sample of a
// fresh root, which carries the lines of both.
class SampleCalibrationTest : public SetupCalibrationTest, public ::testing::WithParamInterface<std::string> {
 protected:
  const char* sample(const char* reference) const { return GetParam() == "Reference" ? reference : nullptr; }
};

TEST_P(SampleCalibrationTest, TheDacCalibrationCompletes) {
  onThePage(sample("Cu"), "DAC", [&](QDialog& form) {
    press(*form.findChild<QWidget*>("TabSheetDAC"), "Start");
    const QStringList lines = log(form, "MemoDAC");
    EXPECT_EQ(lines.last(), "DAC calibration completed") << lines.join("\n").toStdString();
    EXPECT_GE(lines.filter(QRegularExpression("^Found Cu")).size(), 2);
    EXPECT_EQ(lines.filter(QRegularExpression("^Found Cu")).size() % 2, 0);
  });
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_P(SampleCalibrationTest, TheDetectorWidthCalibrationFindsTheGoldDoubletAtEveryResolution) {
  onThePage(sample("Au"), "DetectorWidth", [&](QDialog& form) {
    press(*form.findChild<QWidget*>("TabSheetDW"), "Start");
    const QStringList lines = log(form, "MemoDetCalib");
    for (const char* done : {"Res2 completed", "Res3 completed", "Res4 completed"})
      EXPECT_TRUE(lines.contains(done)) << done << "\n" << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("Unable to find two Au peaks").isEmpty());
    EXPECT_TRUE(lines.filter("Aborting").isEmpty()) << lines.join("\n").toStdString();
  });
  EXPECT_NEAR(stored("DetWidthRes1"), stored("DetWidthRes2") / 2, 1e-6);
  EXPECT_EQ(dialogs.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleCalibrationTest, ::testing::Values("Reference", "Default"),
                         [](const auto& info) { return info.param; });

// The page on a fresh root: it loads without errors, draws the curve of the test that runs under
// its name, and its results go into the configuration.
TEST_F(SetupCalibrationTest, TheV1CalibrationFindsTheConfiguredLineOfAFreshInstrument) {
  const double slope = stored("V1SlopeRes4"), offset = stored("V1OffsetRes4");
  onThePage(nullptr, "V1 Curves", [&](QDialog& form) {
    auto& page = *form.findChild<QWidget*>("TabSheetV1");
    EXPECT_TRUE(log(form, "MemoV1").filter("Errors").isEmpty()) << log(form, "MemoV1").join("\n").toStdString();
    press(page, "Run Test");
    // The chart on the page shows the last curve measured, under its name.
    auto* chart = form.findChild<chart::ChartWidget*>("ChartV1");
    ASSERT_TRUE(chart && chart->isVisible());
    EXPECT_GT(chart->width(), 100);
    EXPECT_EQ(chart->chart().header->text.at(0), "Res 4 high be at 1100.00 eV");
    EXPECT_EQ(chart->chart().series(0).count(), 18u);
    const QStringList lines = log(form, "MemoV1");
    EXPECT_TRUE(lines.contains("----Beginning V1 calibration scans----")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("Skipping").isEmpty()) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("the most counts lie at the end").isEmpty());
    press(page, "Calculate");
    EXPECT_TRUE(log(form, "MemoV1").filter("skipping res 4").isEmpty()) << "RES 4, the built-in test, calculated";
    press(page, "Update registry");
  });
  // The instrument's line is the fresh configuration's; the maxima lie within half a step (25 V
  // at the low, 10 V at the high energy) of it, some 1,000 V of Vr apart.
  EXPECT_NEAR(stored("V1SlopeRes4"), slope, 0.02);
  EXPECT_NEAR(stored("V1OffsetRes4"), offset, 10);
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vorncap::test

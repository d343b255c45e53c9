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

  // Opens the setup form from the bar with `sample` in the instrument, and runs `calibrate` on
  // its page `page` before it closes it again.
  void onThePage(const char* sample, const QString& page, const std::function<void(QDialog&)>& calibrate) {
    registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", sample);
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

TEST_F(SetupCalibrationTest, TheDacCalibrationCompletesOnCopper) {
  onThePage("Cu", "DAC", [&](QDialog& form) {
    press(*form.findChild<QWidget*>("TabSheetDAC"), "Start");
    const QStringList lines = log(form, "MemoDAC");
    EXPECT_EQ(lines.last(), "DAC calibration completed") << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^Found Cu")).size() % 2, 0);
  });
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SetupCalibrationTest, TheDetectorWidthCalibrationFindsTheGoldDoubletAtEveryResolution) {
  onThePage("Au", "DetectorWidth", [&](QDialog& form) {
    press(*form.findChild<QWidget*>("TabSheetDW"), "Start");
    const QStringList lines = log(form, "MemoDetCalib");
    for (const char* done : {"Res2 completed", "Res3 completed", "Res4 completed"})
      EXPECT_TRUE(lines.contains(done)) << done << "\n" << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("Unable to find two Au peaks").isEmpty());
  });
  EXPECT_NEAR(stored("DetWidthRes1"), stored("DetWidthRes2") / 2, 1e-6);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SetupCalibrationTest, TheV1CalibrationFindsTheConfiguredLineOfAFreshInstrument) {
  const double slope = stored("V1SlopeRes4"), offset = stored("V1OffsetRes4");
  onThePage("Au", "V1 Curves", [&](QDialog& form) {
    auto& page = *form.findChild<QWidget*>("TabSheetV1");
    press(page, "Run Test");
    press(page, "Calculate");
    press(page, "Update registry");
    const QStringList lines = log(form, "MemoV1");
    EXPECT_TRUE(lines.contains("----Beginning V1 calibration scans----")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("Skipping").isEmpty()) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("skipping res 4").isEmpty()) << "RES 4, the built-in test, calculated";
    EXPECT_TRUE(lines.filter("the most counts lie at the end").isEmpty());
  });
  // The instrument's line is the fresh configuration's; the maxima lie within half a step (25 V
  // at the low, 10 V at the high energy) of it, some 1,000 V of Vr apart.
  EXPECT_NEAR(stored("V1SlopeRes4"), slope, 0.02);
  EXPECT_NEAR(stored("V1OffsetRes4"), offset, 10);
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vorncap::test

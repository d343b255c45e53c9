// The spectrometer setup on the simulated instrument: the acquisition driver over simulated
// boards runs in this process, in a temporary machine root, and the setup is opened by its
// ProgID as the acquisition program opens it. Given a folder, it saves a picture of each page
// there, runs a survey and a C 1s region from the control panel with pictures during and after
// each run, then the V1 curves of RES 4 at 1 s per step on an instrument whose true V1 line lies
// off the configured one, with Calculate and Update registry and pictures of the reviewed
// curves, reads the detector once from the panel with a picture of its channel energies, and
// closes the setup. With --dac the instrument looks at a copper sample and its
// supply constant is 0.3 % above the configured one: the DAC calibration runs on its page
// until it converges, a picture of the page is saved in the folder, and the setup closes.
// With --dw it looks at a gold sample through detectors 2 % narrower and pass energies 0.15 eV
// higher than configured: the DetectorWidth page calibrates them with short accumulations.
// With --fresh the instrument is left as it comes, looking at its default sample: the DAC, the
// DetectorWidth and the V1 curves calibrations run one after the other, with a picture of each,
// on a clock that moves on fast.
//   setupdemo [folder]
//   setupdemo --dac folder
//   setupdemo --dw folder
//   setupdemo --fresh folder
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/EngineFixture.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "sheet/qt/SheetView.h"
#include "testing/TempMachineRoot.h"
#include "ui/QtDialogs.h"

namespace {

namespace fs = std::filesystem;

// What follows a calibration on the shown form.
using Next = std::function<void(QWidget* window)>;
void closeForm(QWidget* window) { window->close(); }

QWidget* setupForm() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "SpControllerForm" && window->isVisible()) return window;
  return nullptr;
}

void save(QWidget* window, const fs::path& file) {
  window->grab().save(QString::fromStdString(file.string()));
  std::printf("%s\n", file.c_str());
}

// The panel's runs shown: a region's centre, width, points and scans.
struct Run {
  const char* name;
  double centre, width;
  int points, scans;
};
constexpr Run kRuns[] = {{"survey", 600, 1100, 220, 1}, {"c1s", 285, 20, 128, 2}};
constexpr int kObjectScanned = 1, kObjectAccumulate = 6, kObjectReadOnce = 9, kObjectXrayOperate = 17;
constexpr int kObjectRun = 2, kObjectCalculate = 3, kObjectUpdate = 4;
constexpr int kV1Page = 4, kReviewColumn = 4, kTimePerStepColumn = 10, kRes4LowRow = 14, kRes4HighRow = 15;
// RES 4's true line, through V1 875 at the Vr of 84 eV and V1 300 at that of 1100 eV.
constexpr double kTrueSlope = 575.0 / 1016.0;
constexpr double kTrueOffset = 300 - 223.5 * kTrueSlope;

// A number as the registry stores it, whatever the locale.
std::string plainNumber(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Reads the detector once from the panel and saves the channel energies it lists.
void readOnce(QWidget* window, const fs::path& folder) {
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
  window->findChild<sheet::SheetView*>("SheetControlPanel")->book().clickObject(kObjectReadOnce);
  window->findChild<sheet::SheetView*>("DataSheet")->book().setTopRow(50);
  QApplication::processEvents();
  save(window, folder / "setup-read-once.png");
}

// Runs the V1 curves of RES 4 on the V1 Curves page, derives and stores the line, saves the
// reviewed curves, reads the detector once and closes the setup.
void runV1Curves(QWidget* window, const fs::path& folder) {
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(kV1Page);
  auto& sheet = window->findChild<sheet::SheetView*>("SheetV1Params")->book();
  sheet.setNumberRC(kRes4LowRow, kTimePerStepColumn, 1);
  sheet.setNumberRC(kRes4HighRow, kTimePerStepColumn, 1);
  sheet.setActiveCell(kRes4LowRow, kReviewColumn);
  if (sheet.events().selChange) sheet.events().selChange();
  QTimer::singleShot(6000, window, [=] { save(window, folder / "setup-v1-running.png"); });
  sheet.clickObject(kObjectRun);
  sheet.clickObject(kObjectCalculate);
  sheet.clickObject(kObjectUpdate);
  // The chart showed each curve as it was measured, the high one last.
  QApplication::processEvents();
  save(window, folder / "setup-v1-measured.png");
  sheet.setActiveCell(kRes4LowRow, kReviewColumn);
  if (sheet.events().selChange) sheet.events().selChange();
  QApplication::processEvents();
  save(window, folder / "setup-v1-low.png");
  sheet.setActiveCell(kRes4HighRow, kReviewColumn);
  if (sheet.events().selChange) sheet.events().selChange();
  QApplication::processEvents();
  save(window, folder / "setup-v1-high.png");
  // The derived and the stored lines.
  sheet.setTopRow(10);
  QApplication::processEvents();
  save(window, folder / "setup-v1-lines.png");
  readOnce(window, folder);
  window->close();
}

// Runs the panel's accumulation `run` and the ones after it, saving a picture mid-run and
// one of the finished spectrum; then closes the setup.
void runFromPanel(QWidget* window, const fs::path& folder, std::size_t run) {
  if (run == std::size(kRuns)) {
    runV1Curves(window, folder);
    return;
  }
  auto& panel = window->findChild<sheet::SheetView*>("SheetControlPanel")->book();
  const Run& r = kRuns[run];
  panel.setNumberRC(3, 2, r.centre);
  panel.setNumberRC(4, 2, r.width);
  panel.setNumberRC(5, 2, r.points);
  panel.setNumberRC(6, 2, r.scans);
  panel.setObjValue(kObjectScanned, 1);
  panel.clickObject(kObjectAccumulate);
  const auto name = std::string("setup-") + r.name;
  QTimer::singleShot(3000, window, [=] { save(window, folder / (name + "-running.png")); });
  auto* poll = new QTimer(window);
  QObject::connect(poll, &QTimer::timeout, window, [=, &panel] {
    if (panel.object(kObjectAccumulate).text == "Stop") return;
    poll->deleteLater();
    save(window, folder / (name + ".png"));
    runFromPanel(window, folder, run + 1);
  });
  poll->start(3500);
}

// Saves a picture of each page of the shown setup form, then runs the panel.
void savePages(const fs::path& folder) {
  QWidget* window = setupForm();
  if (!window) {
    QTimer::singleShot(200, [folder] { savePages(folder); });
    return;
  }
  auto* pages = window->findChild<QTabWidget*>("PageControl1");
  for (int page = pages->count() - 1; page >= 0; --page) {
    pages->setCurrentIndex(page);
    QApplication::processEvents();
    save(window, folder / ("setup-" + pages->tabText(page).replace(' ', '-').toLower().toStdString() + ".png"));
  }
  runFromPanel(window, folder, 0);
}

// Runs the DAC calibration of the shown setup form, saves a picture of its page at the end
// and goes on with `next`.
void calibrateDac(const fs::path& folder, const Next& next = closeForm) {
  QWidget* window = setupForm();
  if (!window) {
    QTimer::singleShot(200, [folder, next] { calibrateDac(folder, next); });
    return;
  }
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(3);
  window->findChild<sheet::SheetView*>("SheetControlPanel")->book().setObjValue(kObjectXrayOperate, 1);
  QTimer::singleShot(0, window, [=] {
    window->findChild<QPushButton*>("BtnDACStart")->click();
    save(window, folder / "setup-dac-calibration.png");
    std::printf("%s\n", window->findChild<QPlainTextEdit*>("MemoDAC")->toPlainText().toStdString().c_str());
    next(window);
  });
}

// Runs the detector-width calibration of the shown setup form with one second and one scan
// per measurement, saves a picture of its page at the end and goes on with `next`.
void calibrateDetectorWidths(const fs::path& folder, const Next& next = closeForm) {
  QWidget* window = setupForm();
  if (!window) {
    QTimer::singleShot(200, [folder, next] { calibrateDetectorWidths(folder, next); });
    return;
  }
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
  window->findChild<sheet::SheetView*>("SheetControlPanel")->book().setObjValue(kObjectXrayOperate, 1);
  auto& times = window->findChild<sheet::SheetView*>("SheetAcqTime")->book();
  for (int col = 1; col <= 3; ++col) {
    times.setNumberRC(1, col, 1);
    times.setNumberRC(2, col, 1);
  }
  QTimer::singleShot(0, window, [=] {
    window->findChild<QPushButton*>("BtnDtWdStart")->click();
    save(window, folder / "setup-detector-width-calibration.png");
    std::printf("%s\n", window->findChild<QPlainTextEdit*>("MemoDetCalib")->toPlainText().toStdString().c_str());
    next(window);
  });
}

// The gold sample, and an instrument whose detectors and pass energies differ from the
// configuration.
void prepareGold() {
  const sim::InstrumentSettings fresh;
  auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey);
  simulation.writeString("Sample", "Au");
  auto detector = registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Detector));
  for (int res = 1; res <= 5; ++res) {
    const double width = fresh.channelCoefficients[res - 1][2] * 128;
    const std::string n = std::to_string(res);
    detector.writeString("DetConstantsRes" + n, "0,0," + std::to_string(width / 128));
    if (res < 2 || res > 4) continue;
    simulation.writeString("DetWidthRes" + n, std::to_string(width * 0.98));
    simulation.writeString("PassEvRes" + n, std::to_string(fresh.passEnergy[res - 1] + 0.15));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  // The real clock would wait out the resolution settle of a fresh start first.
  registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
      .writeDword("MsResSettleTime", 0);
  const bool dac = argc > 2 && std::string(argv[1]) == "--dac";
  const bool dw = argc > 2 && std::string(argv[1]) == "--dw";
  const bool fresh = argc > 2 && std::string(argv[1]) == "--fresh";
  if (dw) prepareGold();
  controller::InitializeFromRegistry(true);
  if (!fresh) {
    auto truth = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Simulation");
    truth.writeString("V1SlopeRes4", plainNumber(kTrueSlope));
    truth.writeString("V1OffsetRes4", plainNumber(kTrueOffset));
  }
  ui::QtDialogs dialogs;
  // Registered as an installation registers them: the setup is then found by its ProgID.
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(TARNEX_SETUP_LIBRARY);
  if (dac) {
    auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey);
    simulation.writeString("Sample", "Cu");
    simulation.writeString("Cal_V0_Q41", "40.12");
  }
  int status = 0;
  {
    // Made before the driver that waits on it.
    std::optional<kernel::VirtualClock> clock;
    if (fresh) clock.emplace(1000);
    controller::SimulatedDriver driver;
    if (fresh)
      QTimer::singleShot(500, [folder = std::filesystem::path(argv[2])] {
        calibrateDac(folder, [folder](QWidget*) {
          calibrateDetectorWidths(folder, [folder](QWidget* window) { runV1Curves(window, folder); });
        });
      });
    else if (dac)
      QTimer::singleShot(500, [folder = std::filesystem::path(argv[2])] { calibrateDac(folder); });
    else if (dw)
      QTimer::singleShot(500, [folder = std::filesystem::path(argv[2])] { calibrateDetectorWidths(folder); });
    else if (argc > 1)
      QTimer::singleShot(500, [folder = std::filesystem::path(argv[1])] { savePages(folder); });
    try {
      auto module = com::createObject<IDispatch>("TarnexSetup.SetupModule");
      const auto execute = [&] {
        com::callMethod(module.get(), "Execute", {com::Variant(static_cast<IUnknown*>(nullptr))});
      };
      if (clock)
        controller::runWithClockMoving(*clock, execute, 100);
      else
        execute();
    } catch (const com::ComError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
    controller::endSpectrometerController();
  }
  return status;
}

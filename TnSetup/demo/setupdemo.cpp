// The spectrometer setup on the simulated instrument: the acquisition driver over simulated
// boards runs in this process, in a temporary machine root, and the setup is opened by its
// ProgID as the acquisition program opens it. Given a folder, it saves a picture of each page
// there and closes the setup.
//   setupdemo [folder]
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/SimulatedDriver.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "ui/QtDialogs.h"

namespace {

// Saves a picture of each page of the shown setup form, then closes it.
void savePages(const std::filesystem::path& folder) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() != "SpControllerForm" || !window->isVisible()) continue;
    auto* pages = window->findChild<QTabWidget*>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      const auto file = folder / ("setup-" + pages->tabText(page).replace(' ', '-').toLower().toStdString() + ".png");
      window->grab().save(QString::fromStdString(file.string()));
      std::printf("%s\n", file.c_str());
    }
    window->close();
    return;
  }
  QTimer::singleShot(200, [folder] { savePages(folder); });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  // The real clock would wait out the resolution settle of a fresh start first.
  registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
      .writeDword("MsResSettleTime", 0);
  controller::InitializeFromRegistry(true);
  ui::QtDialogs dialogs;
  int status = 0;
  {
    controller::SimulatedDriver driver;
    if (argc > 1) QTimer::singleShot(500, [folder = std::filesystem::path(argv[1])] { savePages(folder); });
    try {
      auto module = com::createObject<IDispatch>("TarnexSetup.SetupModule");
      com::callMethod(module.get(), "Execute", {com::Variant(static_cast<IUnknown*>(nullptr))});
    } catch (const com::ComError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
    controller::endSpectrometerController();
  }
  return status;
}

// What opening the setup costs: Execute until the form's first paint, on the simulated
// instrument, and one fill of the configuration sheet.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "ControlForm.h"
#include "com/Dispatch.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/SimulatedDriver.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace setup_test {
namespace {

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// One machine root for the process, with the driver's parameters of a fresh installation.
void prepareMachineRoot() {
  static testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  // The real clock would wait out the resolution settle of a fresh start first.
  registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
      .writeDword("MsResSettleTime", 0);
  controller::InitializeFromRegistry(true);
}

void BM_ExecuteToFirstPaint(benchmark::State& state) {
  prepareMachineRoot();
  {
    controller::SimulatedDriver driver;
    auto module = com::createObject<IDispatch>("TarnexSetup.SetupModule");
    auto spectrometer = com::createObject<IUnknown>("TarnexController.SpectrometerController");
    ui::ScriptedDialogs dialogs;
    for (auto _ : state) {
      dialogs.expectForm("SpControllerForm", [](ui::ModalDialog& shown) {
        auto& form = dynamic_cast<setup::TSpControllerForm&>(shown);
        PaintWatch watch;
        form.installEventFilter(&watch);
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        form.removeEventFilter(&watch);
        form.reject();
      });
      com::callMethod(module.get(), "Execute", {com::Variant(spectrometer.get())});
    }
    spectrometer = nullptr;
    controller::endSpectrometerController();
  }
  state.SetLabel("goal <= 300 ms to first paint");
}
BENCHMARK(BM_ExecuteToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_FillConfigurationSheet(benchmark::State& state) {
  prepareMachineRoot();
  setup::TSpControllerForm form;
  for (auto _ : state) form.FillConfigurationSheet();
  state.SetLabel("goal <= 50 ms");
}
BENCHMARK(BM_FillConfigurationSheet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace setup_test

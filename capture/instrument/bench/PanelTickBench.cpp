// One 250 ms tick of the manual control panel while it scans a 10,000-point region on the
// controller over the simulated boards: the new counts into the dataset and the chart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/SimulatedDriver.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/XrayConf.h"
#include "vorninstrument/InstrumentForms.h"
#include "vorninstrumenttesting/RecordingHost.h"
#include "vorninstrument/frmVornControlPnl.h"

namespace vorninstrument {
namespace {

// Qt allows one application object at a time and keeps references to argc and argv, so all three
// are static and outlive each call. The platform is chosen before construction, when Qt reads the
// variable.
QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_VornInstrument";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

void BM_PanelTickOn10000Points(benchmark::State& state) {
  application();
  ::testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  // The registry values are written after the fresh parameters and before the controller is
  // initialized from the registry.
  registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
      .writeDword("MsResSettleTime", 0);
  registry::Key::create(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey).writeDword("SpotType", 1);
  controller::InitializeFromRegistry(true);
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(TARNEX_CONTROLLER_LIBRARY);
  {
    controller::SimulatedDriver driver;
    ui::ScriptedDialogs dialogs;
    testing::RecordingHost host;
    defineInstrumentForms(host);
    auto& panel = static_cast<frmVornControlPnl&>(ui::forms().load("frmVornControlPnl"));
    panel.chkScan->click();
    panel.cboAcqt->setCurrentText("10");
    panel.cboSpot->setCurrentIndex(1);
    // A width of 999.9 in steps of 0.1 gives 999.9 / 0.1 + 1 = 10000 points, the count checked
    // below.
    panel.txtCBE->setText("600");
    panel.txtWW->setText("999.9");
    panel.txtEvstp->setText("0.1");
    panel.txtScans->setText("1");
    panel.cmdStart->click();
    // After SkipWithError the loop runs no iteration, but the function goes on, so the panel and
    // the controller are still shut down.
    if (panel.pointCount() != 10000 || !panel.Timer1.enabled())
      state.SkipWithError(
          ("the scan did not start: " + (dialogs.transcript().empty() ? std::string() : dialogs.transcript().back()))
              .c_str());
    for (auto _ : state) {
      state.PauseTiming();
      // The wait lets a tick's worth of counts arrive and stays outside the measured time.
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      state.ResumeTiming();
      panel.Timer1_Timer();
    }
    panel.cmdStop->click();
    ui::forms().unload("frmVornControlPnl");
    // The controller is ended inside this block, while the simulated driver still exists.
    controller::endSpectrometerController();
  }
  state.SetLabel("goal <= 20 ms a tick");
}
// A fixed count bounds the run to about 20 * 250 ms = 5 s of waiting; a count chosen from the
// measured time would ignore the pauses.
BENCHMARK(BM_PanelTickOn10000Points)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vorninstrument

// What the DAC calibration costs: one pass (two copper spectra on the virtual clock, their
// search and fit) in wall time, and the search and fit of one 128-point spectrum.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "ControlForm2.h"
#include "ControlPanel.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/EngineFixture.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "testing/TempMachineRoot.h"
#include "ui/ScriptedDialogs.h"

namespace setup_test {
namespace {

// A form on the controller over the simulated boards looking at the copper sample, on a
// virtual clock, in a machine root of its own.
class CopperBench {
 public:
  CopperBench() {
    acqdrv_test::writeFreshParameters();
    registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
        .writeDword("MsResSettleTime", 0);
    registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", "Cu");
    controller::InitializeFromRegistry(true);
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    driver_ = std::make_unique<controller::SimulatedDriver>();
    controller_ =
        com::createObject<IDispatch>("TarnexController.SpectrometerController").query<ISpectrometerController>();
    form_ = std::make_unique<setup::TSpControllerForm>();
    form_->SetController(controller_.get());
    form_->ControlPanel().setObjValue(setup::CB_XrayOperate, 1);
  }
  ~CopperBench() {
    withClock([&] {
      form_.reset();
      controller_ = nullptr;
      controller::endSpectrometerController();
    });
  }
  void withClock(const std::function<void()>& call) { controller::runWithClockMoving(clock_, call, 100); }
  setup::TSpControllerForm& form() { return *form_; }

 private:
  testing::TempMachineRoot root_;
  kernel::VirtualClock clock_{1000};
  ui::ScriptedDialogs dialogs_;
  std::unique_ptr<controller::SimulatedDriver> driver_;
  com::ComPtr<ISpectrometerController> controller_;
  std::unique_ptr<setup::TSpControllerForm> form_;
};

void BM_DacPass(benchmark::State& state) {
  CopperBench bench;
  for (auto _ : state) {
    // The instrument is as configured: one pass measures both lines and ends.
    bench.withClock([&] { bench.form().BtnDACStart().click(); });
    if (!bench.form().MemoDAC().toPlainText().endsWith("DAC calibration completed")) {
      state.SkipWithError("the pass did not complete");
      break;
    }
  }
  state.SetLabel("goal <= 1 s wall time per pass");
}
BENCHMARK(BM_DacPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitCalibrationPeaks(benchmark::State& state) {
  CopperBench bench;
  setup::TScanParams params;
  params.scanned = true;
  params.windowWidth = 20;
  params.npts = 128;
  params.resolutionIndex = 2;
  params.dwell = 200;
  params.xrayMustOperate = true;
  params.lowBe = 112;
  params.timeOrScans = 2;
  bench.withClock([&] {
    bench.form().AcquireCalibrationSpectrum(params, setup::TSpControllerForm::Calibration::DAC);
    bench.form().ReturnToIdle();
  });
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        setup::FitCalibrationPeaks(bench.form(), *engine, setup::TSpControllerForm::Calibration::DAC));
  state.SetLabel("goal <= 20 ms for 128 points");
}
BENCHMARK(BM_FitCalibrationPeaks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace setup_test

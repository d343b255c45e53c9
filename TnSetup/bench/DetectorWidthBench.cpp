// What the detector-width calibration costs in wall time on the virtual clock: one Au 4f
// doublet measurement (acquisition, search, fit, choice) and the whole procedure with the
// sheet's default times.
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

// A form on the controller over the simulated boards looking at the gold sample, on a virtual
// clock, in a machine root of its own. Resolution 2's detector is 8 eV wide, enough for the
// search to find both lines of the doublet in an unscanned spectrum.
class GoldBench {
 public:
  GoldBench() {
    acqdrv_test::writeFreshParameters();
    registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
        .writeDword("MsResSettleTime", 0);
    registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", "Au");
    registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Configuration))
        .writeString("DetWidthRes2", "8");
    auto detector = registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Detector));
    const sim::InstrumentSettings fresh;
    for (int res = 1; res <= 5; ++res)
      detector.writeString("DetConstantsRes" + std::to_string(res),
                           "0,0," + std::to_string(res == 2 ? 8.0 / 128 : fresh.channelCoefficients[res - 1][2]));
    controller::InitializeFromRegistry(true);
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    driver_ = std::make_unique<controller::SimulatedDriver>();
    controller_ =
        com::createObject<IDispatch>("TarnexController.SpectrometerController").query<ISpectrometerController>();
    form_ = std::make_unique<setup::TSpControllerForm>();
    form_->SetController(controller_.get());
    form_->ControlPanel().setObjValue(setup::CB_XrayOperate, 1);
  }
  ~GoldBench() {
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

void BM_AuDoubletMeasurement(benchmark::State& state) {
  GoldBench bench;
  for (auto _ : state) {
    // Resolution 3's width measurement: 40 s unscanned around the doublet.
    setup::TScanParams params;
    params.centerBe = 85.82;
    params.windowWidth = 20;
    params.npts = 128;
    params.timeOrScans = 40;
    params.resolutionIndex = 2;
    params.xrayMustOperate = true;
    params.xraySelection = XRay400;
    double be4f7 = 0, be4f5 = 0;
    bench.withClock([&] { bench.form().MeasureAuDoublet(params, be4f7, be4f5); });
    if (std::abs(be4f5 - be4f7 - 3.68) > 0.1) {
      state.SkipWithError("the doublet was not found");
      break;
    }
  }
  state.SetLabel("goal <= 300 ms wall time per measurement");
}
BENCHMARK(BM_AuDoubletMeasurement)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DetectorWidthProcedure(benchmark::State& state) {
  GoldBench bench;
  for (auto _ : state) {
    // The instrument is as configured: one measurement and one scan per resolution.
    bench.withClock([&] { bench.form().BtnDtWdStart().click(); });
    if (bench.form().abortFlag) {
      state.SkipWithError("the procedure did not complete");
      break;
    }
  }
  state.SetLabel("goal <= 10 s wall time for the procedure");
}
BENCHMARK(BM_DetectorWidthProcedure)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace setup_test

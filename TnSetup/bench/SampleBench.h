// A form on the controller over the simulated boards looking at a sample, on a virtual clock,
// in a machine root of its own.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <memory>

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
#include "dialogstesting/ScriptedDialogs.h"

namespace setup_test {

// Construction goes from settings to instrument to form, and destruction runs backwards. A
// benchmark takes the form and wraps each call that needs time to pass in withClock.
class SampleBench {
 public:
  // `configure` writes what else the instrument is before the configuration is loaded.
  explicit SampleBench(const char* sample, const std::function<void()>& configure = {}) {
    acqdrv_test::writeFreshParameters();
    registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Parameters))
        .writeDword("MsResSettleTime", 0);
    registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", sample);
    // The hook runs after the defaults, so it can override them, and before the configuration is
    // read, so its values take effect.
    if (configure) configure();
    controller::InitializeFromRegistry(true);
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    driver_ = std::make_unique<controller::SimulatedDriver>();
    controller_ =
        com::createObject<IDispatch>("TarnexController.SpectrometerController").query<ISpectrometerController>();
    form_ = std::make_unique<setup::TSpControllerForm>();
    form_->SetController(controller_.get());
    form_->ControlPanel().setObjValue(setup::CB_XrayOperate, 1);
  }
  ~SampleBench() {
    // The form goes first because it was handed a plain pointer to the controller. The driver is a
    // member and outlives this body, so it is still there while the controller ends.
    withClock([&] {
      form_.reset();
      controller_ = nullptr;
      controller::endSpectrometerController();
    });
  }
  void withClock(const std::function<void()>& call) { controller::runWithClockMoving(clock_, call, 100); }
  setup::TSpControllerForm& form() { return *form_; }

 private:
  // Declared first, the root exists before the constructor writes to the registry and is destroyed
  // after every other member.
  testing::TempMachineRoot root_;
  kernel::VirtualClock clock_{1000};
  ui::ScriptedDialogs dialogs_;
  std::unique_ptr<controller::SimulatedDriver> driver_;
  com::ComPtr<ISpectrometerController> controller_;
  std::unique_ptr<setup::TSpControllerForm> form_;
};

}  // namespace setup_test

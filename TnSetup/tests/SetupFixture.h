#pragma once
// The setup module's world in a test: the acquisition driver over simulated boards on a
// virtual clock, a temporary machine root, the offscreen widget application and the dialogs
// answered by a script. A test that made the controller ends it at its end.
#include "com/Dispatch.h"
#include "controller/ControllerEnd.h"
#include "enginetesting/EngineFixture.h"
#include "interfaces/TarnexController.h"
#include "interfaces/TarnexSetup.h"
#include "uitesting/UiTest.h"

namespace setup_test {

class SetupTest : public controller::EngineTest {
 protected:
  SetupTest() { ui::testing::application(); }
  ~SetupTest() override {
    controllerObject = nullptr;
    withClockRunning([] { controller::endSpectrometerController(); });
  }

  com::ComPtr<IDispatch> makeController() {
    controllerObject = com::createObject<IDispatch>("TarnexController.SpectrometerController");
    return controllerObject;
  }

  ui::ScriptedDialogs dialogs;
  com::ComPtr<IDispatch> controllerObject;
};

}  // namespace setup_test

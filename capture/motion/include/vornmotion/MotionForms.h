#pragma once
// Declares the motion panel "frmMotion" and its tilt set-up "frmTiltSetup" to the forms
// registry, so that they load by name. The panel works with the forms "TblPosM",
// "frmWaitRes", "frmMotorLimit" and "frmSetUpMotors", which their owners declare.
namespace vorncore {
class MainWindowPort;
}

namespace vornmotion {

class frmMotion;

void defineMotionForms(vorncore::MainWindowPort& window);
// The loaded panel; throws when it is not loaded.
frmMotion& motionPanel();

}  // namespace vornmotion

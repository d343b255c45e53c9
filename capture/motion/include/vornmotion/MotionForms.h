#pragma once
// Declares the motion panel "frmMotion", its tilt set-up "frmTiltSetup" and the wait notice
// "frmWaitRes" to the forms registry, so that they load by name. The panel works with the
// forms "TblPosM" and "frmSetUpMotors", which their owners declare, and shows "frmMotorLimit".
namespace vorncore {
class MainWindowPort;
}

namespace vornmotion {

class frmMotion;

void defineMotionForms(vorncore::MainWindowPort& window);
// The loaded panel; throws when it is not loaded.
frmMotion& motionPanel();

}  // namespace vornmotion

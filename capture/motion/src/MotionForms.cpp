/*
 * Registers the factories of the motion forms and gives access to the open motion panel. The
 * frmMotion factory holds the window by reference, so the window must outlive the registration.
 */
#include "vornmotion/MotionForms.h"

#include "com/ComError.h"
#include "ui/Forms.h"
#include "vorndialogs/frmWaitRes.h"
#include "vornmotion/frmMotion.h"
#include "vornmotion/frmTiltSetup.h"

namespace vornmotion {

void defineMotionForms(vorncore::MainWindowPort& window) {
  ui::forms().define("frmMotion", [&window] { return new frmMotion(window); });
  ui::forms().define("frmTiltSetup", [] { return new frmTiltSetup; });
  vorndialogs::defineWaitForm();
}

// Raises error 91 when no panel is found instead of returning null.
frmMotion& motionPanel() {
  if (auto* panel = dynamic_cast<frmMotion*>(ui::forms().find("frmMotion"))) return *panel;
  throw com::vbError(91, "frmMotion", "The Motion Control Panel is not open.");
}

}  // namespace vornmotion

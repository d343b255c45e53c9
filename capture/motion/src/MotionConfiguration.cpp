/*
 * Copies the motion interface type and the installed flags of the four axes from the main window
 * into a configuration record and has it written; the flags go in the order X, Y, Z, R.
 */
#include "vornmotion/MotionConfiguration.h"

#include "vorncore/MainWindowPort.h"
#include "vorndialogs/MotionConfiguration.h"

namespace vornmotion {

void writeMotionConfiguration(const vorncore::MainWindowPort& window) {
  vorndialogs::MotionConfiguration configuration;
  configuration.interfaceType = window.MotionInterfaceType();
  configuration.axes = {window.AxisXInstalled(), window.AxisYInstalled(), window.AxisZInstalled(),
                        window.AxisRInstalled()};
  vorndialogs::WriteMotionConfiguration(configuration);
}

}  // namespace vornmotion

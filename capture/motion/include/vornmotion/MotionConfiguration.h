#pragma once
// The stored motion configuration (vorndialogs/MotionConfiguration.h), written from the
// program-wide values.
namespace vorncore {
class MainWindowPort;
}

namespace vornmotion {

// "InterfaceType" := the interface type; "AxisX".."AxisR" := "1" installed, else "0".
void writeMotionConfiguration(const vorncore::MainWindowPort& window);

}  // namespace vornmotion

#pragma once
// The stored motion configuration: string values of the instrument configuration key under
// HKEY_LOCAL_MACHINE, written from the program-wide values.
namespace vorncore {
class MainWindowPort;
}

namespace vornmotion {

inline constexpr char kConfigurationKey[] = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// "InterfaceType" := the interface type; "AxisX".."AxisR" := "1" installed, else "0".
void writeMotionConfiguration(const vorncore::MainWindowPort& window);

}  // namespace vornmotion

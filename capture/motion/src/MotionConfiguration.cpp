#include "vornmotion/MotionConfiguration.h"

#include "registry/Key.h"
#include "vorncore/MainWindowPort.h"

namespace vornmotion {

void writeMotionConfiguration(const vorncore::MainWindowPort& window) {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  key.writeString("InterfaceType", window.MotionInterfaceType());
  const auto flag = [](bool installed) { return installed ? "1" : "0"; };
  key.writeString("AxisX", flag(window.AxisXInstalled()));
  key.writeString("AxisY", flag(window.AxisYInstalled()));
  key.writeString("AxisZ", flag(window.AxisZInstalled()));
  key.writeString("AxisR", flag(window.AxisRInstalled()));
}

}  // namespace vornmotion

/*
 * Reads and writes the motion interface type and the installed axes in the registry. Reading also
 * repairs the entries: it stores a placeholder for a missing type, the standard spelling of a
 * known one, and "0" for a missing axis.
 */
#include "vorndialogs/MotionConfiguration.h"

#include "registry/Key.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"

namespace vorndialogs {
namespace {

constexpr const char* kAxisValues[] = {"AxisX", "AxisY", "AxisZ", "AxisR"};
constexpr const char* kAxisNames[] = {"X", "Y", "Z", "R"};

}  // namespace

// Gives the standard spelling, so "hpib" becomes "HPIB"; an unknown text gives an empty string.
std::string storedInterfaceType(const std::string& text) {
  for (const char* type : {"None", "HPIB", "6K4"})
    if (ui::equalNoCase(text, type)) return type;
  return {};
}

bool ReadMotionConfiguration(MotionConfiguration& configuration) {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  const std::string text = key.readString("InterfaceType").value_or("");
  if (text.empty()) {
    key.writeString("InterfaceType", "Not Set");
    return false;
  }
  // An unknown type is still handed back as it was read, with the result false; an empty entry
  // returns earlier and leaves configuration untouched.
  configuration.interfaceType = text;
  const std::string type = storedInterfaceType(text);
  if (type.empty()) return false;
  configuration.interfaceType = type;
  if (type != text) key.writeString("InterfaceType", type);
  // Without an interface the axes are not read and keep the values the caller passed in.
  if (type == "None") return true;
  std::array<std::string, 4> values;
  for (size_t axis = 0; axis < values.size(); ++axis) {
    values[axis] = key.readString(kAxisValues[axis]).value_or("");
    if (values[axis].empty() || values[axis] == "0") {
      key.writeString(kAxisValues[axis], "0");
      values[axis] = "0";
    }
  }
  for (size_t axis = 0; axis < values.size(); ++axis) {
    // Another value, such as "2", is only reported: the axis keeps the state it came with, and the
    // result is still true.
    if (values[axis] == "1" || values[axis] == "0")
      configuration.axes[axis] = values[axis] == "1";
    else
      ui::msgBox(std::string(kAxisNames[axis]) + " axis Installed state is undefined. Check Configuration");
  }
  return true;
}

void WriteMotionConfiguration(const MotionConfiguration& configuration) {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  key.writeString("InterfaceType", configuration.interfaceType);
  for (size_t axis = 0; axis < configuration.axes.size(); ++axis)
    key.writeString(kAxisValues[axis], configuration.axes[axis] ? "1" : "0");
}

}  // namespace vorndialogs

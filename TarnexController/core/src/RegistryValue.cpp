/*
 * Reads a registry value as the type its entry asks for and returns either the value or an error
 * text. Absence is tested first, so that a missing value and one of the wrong type give different
 * messages.
 */
#include "controllercore/RegistryValue.h"

namespace controller {

bool hasValue(const registry::Key& key, std::string_view name) {
  DWORD size = 0;
  // With no data buffer the call only asks for the size, so existence is tested whatever the type.
  return RegQueryValueEx(key.handle(), std::string(name).c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

std::variant<ConfigValue, ValueError> readRegistryValue(const registry::Key& key, std::string_view name,
                                                        ConfigType type) {
  if (!hasValue(key, name)) return ValueError{"Value does not exist"};
  if (type == ConfigType::String) {
    if (auto text = key.readString(name)) return ConfigValue(std::move(*text));
  } else if (auto number = key.readDword(name)) {
    return ConfigValue(static_cast<std::int32_t>(*number));
  }
  return ValueError{"Invalid data type for '" + std::string(name) + "'"};
}

}  // namespace controller

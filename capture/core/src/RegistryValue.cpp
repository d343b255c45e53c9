/*
 * Reads a registry value as a string or, failing that, as a DWORD; the text form prints a number
 * in decimal and is empty when neither can be read.
 */
#include "vorncore/RegistryValue.h"

namespace vorncore {

RegistryValue readValue(const registry::Key& key, std::string_view name) {
  if (auto text = key.readString(name)) return *text;
  if (auto number = key.readDword(name)) return static_cast<long>(*number);
  return {};
}

std::string readText(const registry::Key& key, std::string_view name) {
  auto value = readValue(key, name);
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* number = std::get_if<long>(&value)) return std::to_string(*number);
  return {};
}

}  // namespace vorncore

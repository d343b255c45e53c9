#pragma once
// A registry value read by its stored type.
#include <string>
#include <string_view>
#include <variant>

#include "registry/Key.h"

namespace vorncore {

// Empty when the value is missing; a text for a string value, a number for an integer value.
using RegistryValue = std::variant<std::monostate, std::string, long>;

RegistryValue readValue(const registry::Key& key, std::string_view name);
// The value as text: a number in decimal, empty when missing.
std::string readText(const registry::Key& key, std::string_view name);

}  // namespace vorncore

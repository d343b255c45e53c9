#pragma once
// One configuration value read from an open key, told apart from a missing one and from one
// the registry cannot give as the row's type.
#include <string>
#include <variant>

#include "controllercore/ConfigEntries.h"
#include "registry/Key.h"

namespace controller {

struct ValueError {
  std::string text;  // "Value does not exist" or the registry's own text
};

bool hasValue(const registry::Key& key, std::string_view name);
std::variant<ConfigValue, ValueError> readRegistryValue(const registry::Key& key, std::string_view name,
                                                        ConfigType type);

}  // namespace controller

#pragma once
// What the V1 calibration keeps in HKEY_LOCAL_MACHINE: string values read through a buffer
// of 128 bytes, and the system's texts of the registry's failures.
#include <string>

#include "registry/Registry.h"

namespace setup {

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
inline constexpr const char* kSetupKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\TarnexSetup";

// The value's text up to its first zero; a value that does not fit 128 bytes is a failure.
LONG ReadRegistryText(HKEY key, const std::string& name, std::string& text);
// As a zero-terminated string value.
LONG WriteRegistryText(HKEY key, const std::string& name, const std::string& text);
std::string RegistryMessage(LONG status);

}  // namespace setup

#pragma once
// The fixture of the tool preferences' tests: a temporary machine root that has the key
// "SOFTWARE\Corvane\Tarnex", and the preferences' key of a tool.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace viewer::test {

inline constexpr const char* kAnalyPrefs = "SOFTWARE\\Corvane\\Tarnex\\AnalyPrefs";

// The stored text of a tool's value, or none.
inline std::optional<std::string> storedPref(const std::string& tool, const char* name) {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, std::string(kAnalyPrefs) + "\\" + tool);
  return key ? key->readString(name) : std::nullopt;
}

inline void storePref(const std::string& tool, const char* name, const std::string& text) {
  registry::Key::create(HKEY_LOCAL_MACHINE, std::string(kAnalyPrefs) + "\\" + tool).writeString(name, text);
}

class ToolPrefHive {
 public:
  ToolPrefHive() { registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex"); }

 private:
  ::testing::TempMachineRoot root_;
};

}  // namespace viewer::test

#pragma once
// The installation's workgroup in the machine root in use: the account in the program
// folder's Veltrane.ini, readable by its owner alone, and the workgroup file made with it.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"

namespace serialize::test {

inline void installTestWorkgroup(const std::string& user = "analyst", const std::string& password = "s3cret") {
  const auto ini = fs::programFolder() / "Veltrane.ini";
  std::filesystem::create_directories(ini.parent_path());
  std::ofstream(ini) << "[Workgroup]\nUserName=" << user << "\nPassword=" << password << "\n";
  ::chmod(ini.c_str(), 0600);
  installWorkgroupFile();
}

// A demo's machine root, kept after it ends: a new temporary folder made the one in use, with
// a workgroup of its own (account "demo", a random password).
inline std::filesystem::path makeDemoRoot(const std::string& demo) {
  const auto root = std::filesystem::temp_directory_path() / (demo + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("TARNEX_ROOT", root.c_str(), 1);
  std::random_device random;
  std::ostringstream password;
  password << std::hex << random() << random();
  installTestWorkgroup("demo", password.str());
  return root;
}

}  // namespace serialize::test

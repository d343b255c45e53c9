#pragma once
// The installation's workgroup in the machine root in use: the account in the program
// folder's Veltrane.ini, readable by its owner alone, and the workgroup file made with it.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"

namespace serialize::test {

// True when the workgroup file is installed.
inline bool installTestWorkgroup(const std::string& userName = "analyst", const std::string& password = "s3cret") {
  const auto ini = fs::programFolder() / "Veltrane.ini";
  std::filesystem::create_directories(ini.parent_path());
  std::ofstream(ini) << "[Workgroup]\nUserName=" << userName << "\nPassword=" << password << "\n";
  ::chmod(ini.c_str(), 0600);
  return installWorkgroupFile();
}

}  // namespace serialize::test

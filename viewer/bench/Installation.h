#pragma once
// An installation in the temporary machine root in use: the delivered program database, a
// workgroup account and its file, the libraries registered.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"

namespace viewer::bench {

inline void install() {
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  serialize::installProgramDatabases(TARNEX_DATABASES);
  const auto ini = fs::programFolder() / "Veltrane.ini";
  std::ofstream(ini) << "[Workgroup]\nUserName=bench\nPassword=bench\n";
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (!serialize::installWorkgroupFile()) throw std::runtime_error("the workgroup file is not installed");
}

}  // namespace viewer::bench

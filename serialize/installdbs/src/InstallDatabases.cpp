// installdbs: puts the databases delivered in ../share/tarnex beside this program into the
// machine root's program folder, and makes the workgroup file there when there is none.
#include <cstdio>
#include <filesystem>

#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"

int main() {
  try {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
    if (!serialize::installWorkgroupFile())
      std::fprintf(stderr,
                   "installdbs: no workgroup file made: the workgroup account is not set up "
                   "(UserName and Password in section [Workgroup] of Veltrane.ini in the program folder)\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "installdbs: %s\n", e.what());
    return 1;
  }
  return 0;
}

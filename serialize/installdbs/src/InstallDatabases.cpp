// installdbs: puts the databases delivered in ../share/tarnex beside this program into the
// machine root's program folder.
#include <cstdio>
#include <filesystem>

#include "schema/ProgramDatabases.h"

int main() {
  try {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "installdbs: %s\n", e.what());
    return 1;
  }
  return 0;
}

// mdbconvert SOURCE TARGET: a Jet or ACE database of Windows converted into a new database.
#include <csignal>
#include <cstdio>
#include <exception>

#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "jetimport/JetConversion.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
    return 2;
  }
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  try {
    const auto templateFile = fs::findCaseInsensitive(fs::programFolder() / "VornTemplate.mdb");
    serialize::convertJetDatabase(argv[1], argv[2], templateFile,
                                  [](const std::string& table, int index, int count, long rows) {
                                    if (rows == 0)
                                      std::fprintf(stderr, "table %d of %d: %s\n", index + 1, count, table.c_str());
                                    return stopRequested == 0;
                                  });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mdbconvert: %s\n", e.what());
    return 1;
  }
  return 0;
}

// mdbconvert SOURCE TARGET: a Jet or ACE database of Windows converted into a new database.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "jetimport/JetConversion.h"

namespace {

namespace stdfs = std::filesystem;

// The one type, made volatile, that a signal handler may portably write; the handler does nothing
// else, and the progress callback reads the flag.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// The program folder's template, else the one delivered beside this program.
stdfs::path templateFile() {
  const stdfs::path installed = fs::findCaseInsensitive(fs::programFolder() / "VornTemplate.mdb");
  if (stdfs::exists(installed)) return installed;
  // Two levels up from the program itself: for /opt/x/bin/mdbconvert this is
  // /opt/x/share/tarnex/VornTemplate.mdb.
  const stdfs::path delivered =
      stdfs::read_symlink("/proc/self/exe").parent_path().parent_path() / "share" / "tarnex" / "VornTemplate.mdb";
  if (stdfs::exists(delivered)) return delivered;
  throw std::runtime_error("The template VornTemplate.mdb is in neither " + fs::programFolder().string() + " nor " +
                           delivered.parent_path().string() + ": run installdbs of the installation first.");
}

}  // namespace

// Exit status 2 stands for wrong arguments, 1 for a conversion that failed, with its reason on
// stderr, and 0 for success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
    return 2;
  }
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  try {
    int told = -1;
    // The callback may come many times for one table, so a line is printed only when the index
    // changes: index 0 of 8 prints "table 1 of 8" once. A negative index prints nothing. Returning
    // false after a signal tells the conversion to stop.
    serialize::convertJetDatabase(argv[1], argv[2], templateFile(),
                                  [&](const std::string& table, int index, int count, long) {
                                    if (index >= 0 && index != told)
                                      std::fprintf(stderr, "table %d of %d: %s\n", index + 1, count, table.c_str());
                                    told = index;
                                    return stopRequested == 0;
                                  });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mdbconvert: %s\n", e.what());
    return 1;
  }
  return 0;
}

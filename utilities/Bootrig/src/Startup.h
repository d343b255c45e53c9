#pragma once
// The start-up program's one routine. On a fresh workstation (no "Detector" key) it writes the
// instrument configuration, installs and starts the acquisition driver, writes the signature
// defaults and asks the operator to start it again. On a set-up workstation it restarts the
// driver, runs the analysis program until it ends, and then carries out the deferred backup
// and compaction requests. Every step first sets `lastresp`, which failure reports name; a
// failure goes to the application event log and a message box, and ends the run.
#include <exception>
#include <filesystem>
#include <utility>

#include "DatabaseFiles.h"

namespace registry {
class Key;
}

namespace bootrig {

struct StartupSettings {
  // The folder of the program's executable: the analysis program is found there.
  std::filesystem::path executableFolder;
  Rename rename = renameFile;
};

class Startup {
 public:
  explicit Startup(StartupSettings settings) : settings_(std::move(settings)) {}

  void Main();

 private:
  void firstRun();
  void laterRun();
  void restartDriver();
  void runAnalysisProgram();
  void carryOutBackup(registry::Key& configuration);
  void carryOutCompaction(registry::Key& configuration);
  void reportFailure(const std::exception& error);

  StartupSettings settings_;
  double lastresp_ = 0;
};

}  // namespace bootrig

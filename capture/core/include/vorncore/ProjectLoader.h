#pragma once
// Opening a project database as the current one, the most-recent list of the program database
// and its tools in the File band, in-place compaction, and removal of saved script copies.
#include <string>

#include "vorncore/DocumentControlPort.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/ScriptPort.h"

namespace vorncore {

inline constexpr const char* kRecentBand = "FMPopup";
inline constexpr int kFixedRecentBandTools = 10;

class ProjectLoader {
 public:
  ProjectLoader(ProgramDatabases& databases, MainWindowPort& window, DocumentControlPort& documents, ScriptPort& script)
      : databases_(databases), window_(window), documents_(documents), script_(script) {}

  // Upgrades and compacts the file and makes it the current project database. A failure is
  // shown ("Failure to load the project. The error was: ...") and leaves the previous
  // database current, the most-recent list and the window as they were.
  void LoadProject(const std::string& path);

  // Trims the most-recent list to its five newest entries and shows them as the tools
  // "Mnu1", "Mnu2", ... after the band's fixed tools. An empty list leaves the band alone.
  void RefreshRecentList();

  // Removes the script copies saved with an experiment's earlier data from the current project
  // database; failures go to the caller.
  void DeleteSavedExperiments(const std::string& project, const std::string& experiment);

 private:
  ProgramDatabases& databases_;
  MainWindowPort& window_;
  DocumentControlPort& documents_;
  ScriptPort& script_;
};

// Compacts the project database beside itself, checks the copy for the table "tbldbdesc" and
// puts it in the file's place by one rename. False, and the file untouched, when anything
// fails, e.g. while another connection holds it.
bool CompactDatabaseFile(ProgramDatabases& databases, const std::string& path, MainWindowPort& window);

// A path in the folder of `path` where no file is.
std::string TempPathBeside(const std::string& path);

// Moves the file at `temporary`, if there is one, over `path` by one rename, with the
// permissions `path` had.
void CopyBackAndDelete(const std::string& path, const std::string& temporary);

// Folds a document-existence answer (0 none, 1 raw data, -1 with reduced documents) into the
// accumulated one.
long MergeDocExistStatus(long current, long accumulated);

}  // namespace vorncore

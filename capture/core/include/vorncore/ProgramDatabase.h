#pragma once
// The databases the acquisition program keeps open: the secured workspace "Priv" of the
// installation's workgroup, the program database, and the current project database.
#include <memory>
#include <string>

#include "dao/Database.h"
#include "dao/Workspace.h"

namespace vorncore {

struct ProgramDatabases {
  std::shared_ptr<dao::Workspace> SecuredWorkspace;
  std::shared_ptr<dao::Database> ProgramDb;
  std::shared_ptr<dao::Database> CurrentProjectDb;
  std::string CurrentProjectDbPath;
  std::string CurrentProjectFolder;
};

// The program's own.
ProgramDatabases& programDatabases();

// Logs on to the workgroup file "Veltrane.mdw" of the program folder with the installed
// account, unless the workspace is open already. Throws when it cannot.
dao::Workspace& EnsureSecuredWorkspace(ProgramDatabases& databases);

// The program folder's "programdb.mdb" (any letter case), opened shared and writable in the
// secured workspace.
void OpenProgramDatabase(ProgramDatabases& databases);

// The colour of chart series `series` (from 1): field "C" followed by (series - 1) mod 25 of
// qrytblcolor; a Null field is 0.
long SeriesColour(dao::Database& programDb, int series);

struct ViewerOptions {
  long backGroundColor = 65535;
  long peakColor = 255;
};

// The first row of tblsystemoptions; the defaults while the table is empty.
ViewerOptions ReadViewerOptions(dao::Database& programDb);

// A file of the program folder as spelt on disk.
std::string programFile(const std::string& name);

}  // namespace vorncore

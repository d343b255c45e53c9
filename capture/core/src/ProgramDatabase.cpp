/*
 * Opens the program's own database under a secured DAO workspace and reads colours and viewer
 * options from it. The workspace is created on first use and kept in the shared ProgramDatabases,
 * so later opens reuse one login. A database has to be opened before the two readers can be handed
 * it; both fall back to defaults when a row or value is missing.
 */
#include "vorncore/ProgramDatabase.h"

#include <stdexcept>

#include "schema/InstalledWorkgroup.h"
#include "dao/DBEngine.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"

namespace vorncore {

ProgramDatabases& programDatabases() {
  static ProgramDatabases databases;
  return databases;
}

dao::Workspace& EnsureSecuredWorkspace(ProgramDatabases& databases) {
  // A throw below leaves the workspace unset, so the next call tries again from the start.
  if (!databases.SecuredWorkspace) {
    auto file = serialize::installedWorkgroupFile();
    if (!file) throw std::runtime_error("The workgroup file Veltrane.mdw is missing from the program folder");
    auto account = serialize::installedWorkgroupAccount();
    if (!account) throw std::runtime_error("The workgroup account is not set up");
    auto& engine = dao::DBEngine::instance();
    // The engine checks the account against this workgroup file, so it must be named before
    // CreateWorkspace.
    engine.SystemDB(file->string());
    databases.SecuredWorkspace = engine.CreateWorkspace("Priv", account->userName, account->password);
  }
  return *databases.SecuredWorkspace;
}

void OpenProgramDatabase(ProgramDatabases& databases) {
  databases.ProgramDb = EnsureSecuredWorkspace(databases).OpenDatabase(programFile("programdb.mdb"));
}

long SeriesColour(dao::Database& programDb, int series) {
  auto colours = programDb.OpenRecordset("qrytblcolor", dao::dbOpenSnapshot);
  if (colours->Eof()) return 0;
  // Wraps a series number onto C0 to C24: 1 gives C0, 26 gives C0 again, and 0 gives C24, because
  // the added 25 lifts a negative remainder.
  int field = ((series - 1) % 25 + 25) % 25;
  com::Variant value = colours->Fields("C" + std::to_string(field))->Value();
  return value.isNull() ? 0 : value.toLong();
}

ViewerOptions ReadViewerOptions(dao::Database& programDb) {
  ViewerOptions options;
  auto rows = programDb.OpenRecordset("tblsystemoptions", dao::dbOpenSnapshot);
  if (rows->Eof()) return options;
  com::Variant background = rows->Fields("BackGroundColor")->Value();
  com::Variant peak = rows->Fields("PeakColor")->Value();
  if (!background.isNull()) options.backGroundColor = background.toLong();
  if (!peak.isNull()) options.peakColor = peak.toLong();
  return options;
}

std::string programFile(const std::string& name) {
  return fs::findCaseInsensitive(fs::programFolder() / name).string();
}

}  // namespace vorncore

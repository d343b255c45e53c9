/*
 * Opens the installation's database under its workgroup account and moves options, Scofield rows
 * and chart colours between its tables and plain values. The engine is one shared instance, and
 * openProgramDatabase prepares it and the global application folder before it logs on. The other
 * functions keep no state: each opens its own recordset on the database it is given.
 */
#include "ProgramDatabase.h"

#include "schema/InstalledWorkgroup.h"
#include "ViewCtlObject.h"
#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "ui/DialogService.h"

namespace viewer {
namespace {

[[noreturn]] void abortLoad(const std::string& text) {
  ui::msgBox(text);
  throw com::ComError(E_FAIL, text, "Plotwise");
}

// A Null colour becomes 0 and so replaces the default; the defaults of LineColours hold only when
// there is no row at all.
std::int32_t longOf(const com::Variant& value) { return value.isNull() ? 0 : value.changedTo(VT_I4).lVal; }

}  // namespace

ProgramDatabase openProgramDatabase() {
  const std::filesystem::path folder = fs::programFolder();
  dao::DBEngine& engine = dao::DBEngine::instance();
  // The engine takes up its workgroup file when it starts its first workspace, so this has to come
  // before CreateWorkspace.
  engine.SystemDB(fs::findCaseInsensitive(folder / "Veltrane.mdw").string());
  globals().appDir = folder.string();
  ProgramDatabase opened;
  try {
    // A missing account is thrown inside the try, so it ends in the same message as a refused
    // logon.
    const auto account = serialize::installedWorkgroupAccount();
    if (!account) throw std::runtime_error("the workgroup account is not set up");
    opened.workspace = engine.CreateWorkspace("VB", account->userName, account->password);
  } catch (const std::exception& error) {
    abortLoad(std::string("Could not create the administrative workspace.  The error was '") + error.what() +
              "'.  Application aborting.");
  }
  try {
    opened.database = opened.workspace->OpenDatabase(fs::findCaseInsensitive(folder / "programdb.mdb").string());
  } catch (const std::exception&) { abortLoad("Could not open the administrative database.  Application aborting."); }
  return opened;
}

LineColours readLineColours(dao::Database& database) {
  auto rows = database.OpenRecordset("tblSystemOptions");
  if (rows->Eof()) return {};
  return {longOf(rows->Fields("BackGroundColor")->Value()), longOf(rows->Fields("PeakColor")->Value())};
}

void writeLineColours(dao::Database& database, const LineColours& colours) {
  auto rows = database.OpenRecordset("tblSystemOptions");
  // Field values can be set only between AddNew or Edit and Update.
  if (rows->Eof())
    rows->AddNew();
  else
    rows->Edit();
  rows->Fields("BackGroundColor")->Value(com::Variant(static_cast<LONG>(colours.background)));
  rows->Fields("PeakColor")->Value(com::Variant(static_cast<LONG>(colours.peak)));
  rows->Update();
}

com::Variant readScofield(dao::Database& database) {
  auto rows = database.OpenRecordset("scofield");
  if (rows->Eof()) return {};
  // RecordCount counts only the rows visited so far, so the last row is visited first. GetRows
  // reads from the current row, hence the return to the first.
  rows->MoveLast();
  rows->MoveFirst();
  return rows->GetRows(rows->RecordCount());
}

void loadColourTable(dao::Database& database, ColourTable& table) {
  auto rows = database.OpenRecordset("qrytblcolor");
  if (rows->Eof()) return;
  // The 25 columns repeat: entries 1 and 26 both take C0, entry 25 takes C24, and entry 127 takes
  // C1, since 126 mod 25 is 1.
  for (std::size_t i = 1; i < table.size(); ++i)
    table[i] = longOf(rows->Fields("C" + std::to_string((i - 1) % 25))->Value());
}

}  // namespace viewer

/*
 * Carries out the operator's choice of project database and the shut-down requests for compaction
 * and backup. A command first passes its guards, such as an open position table, a run in
 * progress, unsaved working copies or the shut-down questions, and returns at the first refusal.
 * The commands that open a database also drop the working copies, load the project and refresh the
 * recent list and the tree; showProject() is the common ending of the two open commands.
 * Compaction and backup arrange the deletion of obsolete rows, leave a request behind and close
 * the main window.
 */
#include "ProjectDatabaseCommands.h"

#include <filesystem>

#include "MoldedMain.h"
#include "dao/Recordset.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "vorndialogs/frmBackup.h"

namespace vorncap {
namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
// Doubles as the answer for a cancelled dialog: the request starts with it as file name and
// value_or() falls back to it, so chosen() tests for both cases at once.
constexpr const char* kCancelledName = "*.mdb";
constexpr const char* kNoDatabase = "You must have a database open before using this function.  Action Aborted!";
constexpr const char* kCloseBeforeOpen = "You must close the Position Table before opening a new database.";

ui::FileRequest databaseRequest(const char* title) {
  ui::FileRequest request{.title = title, .filter = "*.mdb|*.mdb"};
  request.fileName = kCancelledName;
  return request;
}

bool chosen(const std::string& name) { return !name.empty() && !ui::equalNoCase(name, kCancelledName); }

}  // namespace

void ProjectDatabaseCommands::FMOpen() {
  if (positionTableOpen(kCloseBeforeOpen) || RefusedDuringRun(parts_.window)) return;
  if (!changedCopiesOffered()) return;
  // The offer to save has to come before this point, because the copies are cleared here even if
  // the operator then cancels the file dialog.
  if (parts_.script.ScriptCnt() > 0) closeWorkingCopies();
  parts_.window.StateEng("Init");
  ui::FileRequest request = databaseRequest("Open");
  request.filter.clear();
  request.mustExist = true;
  const std::string name = ui::dialogs().openFile(request).value_or(kCancelledName);
  // A cancelled dialog never reaches LoadProject. showProject still runs then, since the working
  // copies may be closed already, but it leaves the first node unselected.
  const bool opened = chosen(name) && parts_.window.LoadProject(name);
  showProject(opened);
}

void ProjectDatabaseCommands::openRecent(long id) {
  if (RefusedDuringRun(parts_.window)) return;
  if (!changedCopiesOffered()) return;
  closeWorkingCopies();
  std::string path;
  auto rows = parts_.databases.ProgramDb->OpenRecordset("qryMostRecent", dao::dbOpenSnapshot);
  // The first row with this identifier and a non-empty name ends the search. Without one the path
  // stays empty and LoadProject is skipped.
  for (; !rows->Eof() && path.empty(); rows->MoveNext())
    if ((*rows)["nbrsort"].Value().toLong() == id) path = (*rows)["ProjectName"].Value().toString();
  rows->Close();
  if (!path.empty()) parts_.window.LoadProject(path);
  showProject(true);
}

// A changed script is offered for saving first, as the open command does.
void ProjectDatabaseCommands::mnuNewDb() {
  if (positionTableOpen(kCloseBeforeOpen) || RefusedDuringRun(parts_.window)) return;
  if (!changedCopiesOffered()) return;
  std::string name = ui::dialogs().saveFile(databaseRequest("Save As")).value_or(kCancelledName);
  if (!chosen(name)) {
    ui::msgBox("You must enter a database name for this function to work.  Action aborted!");
    return;
  }
  // The length test guards the subtraction: for "abc" size() - 4 would wrap round and substr would
  // throw. "assay" becomes "assay.mdb" and "Assay.MDB" stays as it is. The suffix goes on before
  // the existence check, so that the check sees the final name.
  if (name.size() < 4 || !ui::equalNoCase(name.substr(name.size() - 4), ".mdb")) name += ".mdb";
  if (std::filesystem::exists(name)) {
    ui::msgBox("File already exist.  Please choose a new name.");
    return;
  }
  // Called without options, copy_file fails on an existing target instead of overwriting it.
  std::filesystem::copy_file(fs::findCaseInsensitive(fs::programFolder() / "vorntemplate.mdb"), name);
  MoldedMain& window = parts_.window;
  window.LoadProject(name);
  window.RecipeView(0);
  parts_.documents.closeDoc();
  window.FillList();
  parts_.script.clearLocalScripts();
  parts_.loader.RefreshRecentList();
}

// The obsolete rows go only once the operator has agreed to the request.
void ProjectDatabaseCommands::mnuCompact() {
  if (positionTableOpen("You must close the Position Table before Compacting database.") ||
      RefusedDuringRun(parts_.window))
    return;
  if (!confirmShutDown("compacted")) return;
  deleteObsoleteRows();
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  if (!key) throw std::runtime_error(std::string("The registry key ") + kConfigurationKey + " is missing");
  // The request is the project's path itself, so it has to be written before the window closes.
  key->writeString("Compact", parts_.databases.CurrentProjectDbPath);
  parts_.window.close();
}

// Only a recorded request ends the program.
void ProjectDatabaseCommands::mnuBackup() {
  if (positionTableOpen("You must close the Position Table before Backing up database.") ||
      RefusedDuringRun(parts_.window))
    return;
  if (!confirmShutDown("backed-up")) return;
  // The deletion is passed as a callback, so RequestBackup decides whether and when it runs.
  if (vorndialogs::RequestBackup(parts_.databases.CurrentProjectDbPath, &parts_.window,
                                 [this] { deleteObsoleteRows(); }))
    parts_.window.close();
}

bool ProjectDatabaseCommands::positionTableOpen(const char* message) const {
  if (!ui::isFormLoaded("TblPosM")) return false;
  ui::msgBox(message);
  return true;
}

bool ProjectDatabaseCommands::changedCopiesOffered() {
  // A false answer for the Normal copy ends the offer; Last Run is then not asked about.
  return parts_.script.SavedirtyScript("Normal") && parts_.script.SavedirtyScript("Last Run");
}

bool ProjectDatabaseCommands::confirmShutDown(const char* purpose) const {
  const std::string& path = parts_.databases.CurrentProjectDbPath;
  if (path.empty()) {
    ui::msgBox(kNoDatabase);
    return false;
  }
  // Cancel here returns at once, so the shut-down question appears only after OK.
  if (ui::msgBox("You need to close the Database, " + path +
                     ", in all applications that have it open at this time.  If the Database is closed select [OK].  "
                     "If you wish to abort and close the Database in other applications select [Cancel]",
                 ui::vbOKCancel) != ui::vbOK)
    return false;
  return ui::msgBox(std::string("This application will now shut down.  The database will be ") + purpose +
                        " during the shut down.  Do you want to continue?",
                    ui::vbYesNo) == ui::vbYes;
}

void ProjectDatabaseCommands::closeWorkingCopies() {
  parts_.script.clearLocalScripts();
  parts_.viewer.saveCDocInPlace();
  parts_.documents.closeDoc();
}

void ProjectDatabaseCommands::deleteObsoleteRows() {
  const auto& db = parts_.databases.CurrentProjectDb;
  if (!db) return;
  db->Execute("DELETE RawDataSets.*, RawDataSets.obsolete From RawDataSets WHERE (((RawDataSets.obsolete)=Yes));");
  db->Execute("DELETE DataSets.*, DataSets.obsolete From DataSets WHERE (((DataSets.obsolete)=Yes));");
}

void ProjectDatabaseCommands::showProject(bool selectFirst) {
  MoldedMain& window = parts_.window;
  parts_.loader.RefreshRecentList();
  // The view is set before the tree is filled, because the filling chooses its query by the view.
  window.RecipeView(0);
  window.FillList();
  // Making a node current is not a mouse click, so QTreeWidget emits no itemClicked for it. The
  // count test covers a project without categories.
  if (selectFirst && window.TreeView1_->topLevelItemCount() > 0)
    window.TreeView1_->setCurrentItem(window.TreeView1_->topLevelItem(0));
  window.TreeView1_->setFocus();
}

}  // namespace vorncap

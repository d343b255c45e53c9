/*
 * Logs on to the database engine with the installation's workgroup account and opens the program
 * database through that workspace. Either step's failure is shown in a message and then raised as
 * ProgramAbort, so a caller that gets a workspace back also has programDb set.
 */
#include "GlobalDeclares.h"

#include "dao/DBEngine.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"
#include "ui/DialogService.h"

namespace analysis {
namespace {

std::shared_ptr<dao::Workspace> createSecuredWorkspace() {
  auto& engine = dao::DBEngine::instance();
  try {
    // The workgroup file has to be set before the workspace is created, as the logon is checked
    // against it. A failure here is passed over and the logon still tried.
    if (auto file = serialize::installedWorkgroupFile()) engine.SystemDB(file->string());
  } catch (const std::exception&) {}
  auto account = serialize::installedWorkgroupAccount();
  if (!account) throw std::runtime_error("The workgroup account is not set up");
  return engine.CreateWorkspace("VB", account->userName, account->password);
}

}  // namespace

std::shared_ptr<dao::Workspace> OpenProgramDatabase(std::shared_ptr<dao::Database>& programDb) {
  std::shared_ptr<dao::Workspace> workspace;
  try {
    workspace = createSecuredWorkspace();
  } catch (const std::exception& error) {
    const std::string message = std::string("Could not create the administrative workspace.  The error was '") +
                                error.what() + "'.  Application aborting.";
    ui::msgBox(message);
    throw ProgramAbort(message);
  }
  try {
    programDb = workspace->OpenDatabase(fs::findCaseInsensitive(fs::programFolder() / "programdb.mdb").string());
  } catch (const std::exception&) {
    const std::string message = "Could not open the administrative database.  Application aborting.";
    ui::msgBox(message);
    throw ProgramAbort(message);
  }
  return workspace;
}

}  // namespace analysis

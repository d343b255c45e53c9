/*
 * Finds the workgroup file, by lookup or else by dialog, and logs on to it through a new DAO
 * engine. Without a file the result is a null workspace; without an account it raises.
 */
#include "VeltraneObject.h"

#include <filesystem>

#include "schema/InstalledWorkgroup.h"
#include "com/Module.h"
#include "ui/DialogService.h"

namespace serialize {
namespace {

std::string askWorkgroupFile() {
  try {
    ui::FileRequest request;
    request.filter = "mdw file|*.mdw";
    request.fileName = "Veltrane.mdw";
    // The address of a function in this library leads to the library's own file, not the host
    // program's, so the dialog opens beside it.
    request.initialFolder =
        std::filesystem::path(com::libraryPathOf(reinterpret_cast<const void*>(&askWorkgroupFile))).parent_path();
    request.mustExist = true;
    return ui::dialogs().openFile(request).value_or("");
  } catch (const std::exception&) { return ""; }
}

// The program folder's, else as the user picks it.
std::string findWorkgroupFile() {
  try {
    if (auto file = installedWorkgroupFile()) return file->string();
  } catch (const std::exception&) {}
  return askWorkgroupFile();
}

}  // namespace

com::ComPtr<Workspace> VeltraneObject::getVeltraneWorkspace() {
  std::string path = findWorkgroupFile();
  if (path.empty()) return nullptr;
  auto account = installedWorkgroupAccount();
  if (!account) com::fail("The workgroup account is not set up");
  auto engine = com::createObject<_DBEngine>("DAO.DBEngine.36");
  // DAO takes SystemDB into account when the engine starts up, so it must be set before the
  // workspace is created.
  COM_CHECK(engine->put_SystemDB(com::Bstr(path)));
  com::ComPtr<Workspace> workspace;
  COM_CHECK(engine->CreateWorkspace(com::Bstr("Priv"), com::Bstr(account->userName), com::Bstr(account->password),
                                    workspace.out()));
  return workspace;
}

}  // namespace serialize

#include "VeltraneObject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "com/Module.h"
#include "fs/IniFile.h"
#include "fs/MachineRoot.h"
#include "interfaces/Spectrel.h"
#include "ui/DialogService.h"

namespace serialize {
namespace {

struct Account {
  std::string userName;
  std::string password;
};

// The account is kept in the program folder's "Veltrane.ini", section [Workgroup], in a
// file that only its owner may read; any other file is refused unread.
Account workgroupAccount() {
  std::filesystem::path file = fs::programFolder() / "Veltrane.ini";
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) com::fail("The workgroup account is not set up");
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    com::fail("The workgroup account settings may be readable by their owner only");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  fs::IniFile ini(text.str());
  auto user = ini.value("Workgroup", "UserName");
  auto password = ini.value("Workgroup", "Password");
  if (!user || !password) com::fail("The workgroup account is not set up");
  return {*user, *password};
}

std::string askWorkgroupFile() {
  try {
    ui::FileRequest request;
    request.filter = "mdw file|*.mdw";
    request.fileName = "Veltrane.mdw";
    request.initialFolder =
        std::filesystem::path(com::libraryPathOf(reinterpret_cast<const void*>(&askWorkgroupFile))).parent_path();
    request.mustExist = true;
    return ui::dialogs().openFile(request).value_or("");
  } catch (const std::exception&) { return ""; }
}

// Beside the viewer control's library, else as the user picks it.
std::string findWorkgroupFile() {
  try {
    auto engine = com::createObject<ILookupInProcServer>("Spectrel.DataReductionEngine");
    com::Bstr folder, library;
    COM_CHECK(engine->LookupServer(com::Bstr("VornViewer.ViewCtl"), folder.out(), library.out()));
    return WorkgroupFileAbove(com::view(library.get()));
  } catch (const std::exception&) { return askWorkgroupFile(); }
}

}  // namespace

std::string WorkgroupFileAbove(std::string_view library) {
  std::filesystem::path folder = std::filesystem::path(library).parent_path();
  if (folder.empty()) return "";
  std::filesystem::path above = folder.has_relative_path() ? folder.parent_path() : folder;
  return (above / "Veltrane.mdw").string();
}

com::ComPtr<Workspace> VeltraneObject::getVeltraneWorkspace() {
  std::string path = findWorkgroupFile();
  if (path.empty()) return nullptr;
  Account account = workgroupAccount();
  auto engine = com::createObject<_DBEngine>("DAO.DBEngine.36");
  COM_CHECK(engine->put_SystemDB(com::Bstr(path)));
  com::ComPtr<Workspace> workspace;
  COM_CHECK(engine->CreateWorkspace(com::Bstr("Priv"), com::Bstr(account.userName), com::Bstr(account.password),
                                    workspace.out()));
  return workspace;
}

}  // namespace serialize

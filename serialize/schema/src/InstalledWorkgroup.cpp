/*
 * Reads the workgroup account from the settings file in the program folder and creates the
 * workgroup file from it when there is none. The settings are accepted only from a regular file
 * that belongs to the current user and is closed to others. The demonstration set-up writes such
 * settings first and then takes the same path, so both ways end in installWorkgroupFile.
 */
#include "schema/InstalledWorkgroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <stdexcept>

#include "dao/Workgroup.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/IniFile.h"
#include "fs/MachineRoot.h"

namespace serialize {
namespace {

std::filesystem::path inProgramFolder(const char* name) { return fs::findCaseInsensitive(fs::programFolder() / name); }

// The whole file, checked on the descriptor it is read through.
std::optional<std::string> ownerOnlyText(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as "no account"; any other failure to open is an error, so a
    // permission problem is not mistaken for an installation without one.
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error("The workgroup account settings cannot be read");
  }
  struct stat info {};
  // The mask 077 covers the rights of group and others: mode 0600 leaves 0 and passes, 0640 leaves
  // 040 and is refused.
  bool ownerOnly =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (ownerOnly && (got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  if (!ownerOnly) throw std::runtime_error("The workgroup account settings may be readable by their owner only");
  // The loop ends on 0 at the end of the file or on -1 for an error; without this check a partly
  // read file would pass as whole.
  if (got < 0) throw std::runtime_error("The workgroup account settings cannot be read");
  return text;
}

}  // namespace

std::optional<WorkgroupAccount> installedWorkgroupAccount() {
  auto text = ownerOnlyText(inProgramFolder("Veltrane.ini"));
  if (!text) return std::nullopt;
  fs::IniFile ini(*text);
  auto user = ini.value("Workgroup", "UserName");
  auto password = ini.value("Workgroup", "Password");
  if (!user || !password) throw std::runtime_error("The workgroup account is not set up");
  return WorkgroupAccount{*user, *password};
}

std::optional<std::filesystem::path> installedWorkgroupFile() {
  auto file = inProgramFolder("Veltrane.mdw");
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

bool installWorkgroupFile() {
  // An existing file is kept as it is, and the account settings are not even read.
  if (installedWorkgroupFile()) return true;
  auto account = installedWorkgroupAccount();
  if (!account) return false;
  std::string file = (fs::programFolder() / "Veltrane.mdw").string();
  dao::Workgroup::Create(file);
  try {
    // A file without the account must not remain: the next call would find it and report success.
    dao::Workgroup(file).CreateAccount(account->userName, account->password);
  } catch (...) {
    std::filesystem::remove(file);
    throw;
  }
  return true;
}

void installDemoWorkgroup() {
  const auto ini = fs::programFolder() / "Veltrane.ini";
  // Existing settings are kept, so a second call does not change the password that the workgroup
  // file was made with.
  if (!std::filesystem::exists(ini)) {
    std::filesystem::create_directories(ini.parent_path());
    std::random_device random;
    std::ofstream(ini) << "[Workgroup]\nUserName=demo\nPassword=" << std::hex << random() << random() << "\n";
    ::chmod(ini.c_str(), 0600);
  }
  installWorkgroupFile();
}

}  // namespace serialize

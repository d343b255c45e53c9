/*
 * Provides the private folder for shared kernel files and the names of the files in it.
 */
#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/MachineRoot.h"

namespace kernel::detail {

std::optional<std::filesystem::path> runtimeFolder(DWORD& error) {
  auto folder = fs::machineRoot() / "run";
  // EEXIST is no failure: another process or an earlier call may have made the folder, and the
  // checks below decide whether it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  struct stat info {};
  // lstat doesn't follow a symbolic link, so a link fails the directory test even when it leads to
  // a directory.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  return folder;
}

std::string runtimeFileName(std::string_view kind, std::string_view name) {
  std::uint64_t digest = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : name) {
    digest ^= c;
    digest *= 0x100000001b3ULL;
  }
  char hex[17];
  // Sixteen digits, padded with zeros, and the terminator fill the 17 bytes.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  return std::string(kind) + "-" + hex;
}

}  // namespace kernel::detail

/*
 * Decides whether a configured path can hold the recovery stream, and names the default in the
 * program folder. A folder is completed with the standard file name. An existing file must already
 * start like a recovery stream, while a new one is proved by creating and removing it.
 */
#include "controllercore/RecoveryPath.h"

#include <fstream>
#include <string>
#include <system_error>

#include "controllercore/SpectrometerConfig.h"
#include "fs/MachineRoot.h"

namespace controller {

namespace {

namespace stdfs = std::filesystem;

bool isRecoveryStream(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string start(kRecoveryStreamStart.size(), '\0');
  return in.read(start.data(), static_cast<std::streamsize>(start.size())) && start == kRecoveryStreamStart;
}

bool canCreate(const stdfs::path& file) {
  if (file.filename().empty()) return false;
  std::error_code error;
  stdfs::create_directories(file.parent_path(), error);
  if (error) return false;
  // The temporary stream closes at the end of this condition, so the file is no longer open when
  // it is removed.
  if (!std::ofstream(file, std::ios::binary)) return false;
  stdfs::remove(file, error);
  return true;
}

bool fits(const stdfs::path& file) { return file.native().size() < static_cast<std::size_t>(kMaxPath); }

}  // namespace

std::optional<stdfs::path> usableRecoveryPath(std::string_view configured) {
  stdfs::path file(configured);
  // An empty path is not absolute either and ends here.
  if (!file.is_absolute()) return std::nullopt;
  std::error_code error;
  if (stdfs::is_directory(file, error)) file /= kRecoveryFileName;
  // Checked after the file name is added, because that can push a folder's path over the limit.
  if (!fits(file)) return std::nullopt;
  const auto status = stdfs::status(file, error);
  const bool usable =
      stdfs::exists(status) ? stdfs::is_regular_file(status) && isRecoveryStream(file) : canCreate(file);
  return usable ? std::optional(file) : std::nullopt;
}

stdfs::path defaultRecoveryPath() { return fs::programFolder() / kRecoveryFileName; }

}  // namespace controller

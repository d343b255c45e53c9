/*
 * Replaces a file's contents whole: the bytes go to a temporary file beside the target, which is
 * synced and then renamed over it. Until the rename succeeds the old file stays as it was, and a
 * failure removes the temporary file and throws with the target's path.
 */
#include "fs/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace fs {
namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), path.string());
}

// The permissions the new file takes: those of the file it replaces, else the usual ones.
mode_t modeFor(const std::filesystem::path& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) != 0) return 0644;
  // Renaming asks for write permission on the folder, not the file, so a read-only target has to
  // be refused here. The mode bits are tested as well because access() lets root write regardless
  // of them.
  if ((existing.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) fail(EACCES, path);
  return existing.st_mode & 07777;
}

void writeAll(int fd, std::string_view contents, const std::filesystem::path& path) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(written < 0 ? errno : EIO, path);
    // A write may take only part of the data; the loop goes on with the rest.
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void replaceFile(const std::filesystem::path& path, std::string_view contents) {
  const mode_t mode = modeFor(path);
  // The same folder keeps both names on one file system in the usual case, as rename cannot cross
  // between two.
  std::string beside = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(beside.data());
  if (fd < 0) fail(errno, path);
  bool closed = false;
  try {
    if (::fchmod(fd, mode) != 0) fail(errno, path);
    writeAll(fd, contents, path);
    if (::fsync(fd) != 0) fail(errno, path);
    // Set before the call, so that a failing close is not followed by a second one in the handler.
    closed = true;
    if (::close(fd) != 0) fail(errno, path);
    if (::rename(beside.c_str(), path.c_str()) != 0) fail(errno, path);
  } catch (...) {
    if (!closed) ::close(fd);
    ::unlink(beside.c_str());
    throw;
  }
}

}  // namespace fs

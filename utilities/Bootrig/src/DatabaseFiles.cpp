#include "DatabaseFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "fs/FindCaseInsensitive.h"

namespace bootrig {
namespace {

namespace stdfs = std::filesystem;

// Visual Basic's numbers of the file errors.
constexpr long kFileNotFound = 53;
constexpr long kPathFileAccess = 75;
constexpr long kPathNotFound = 76;

[[noreturn]] void refuse(long number, const std::string& text) { throw com::vbError(number, "Bootrig", text); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The file a request names, as spelt on disk; refused unless it is a regular file of its own
// that opens as a project database.
stdfs::path projectDatabase(const std::string& named) {
  stdfs::path onDisk = fs::findCaseInsensitive(named);
  std::error_code error;
  const auto status = stdfs::symlink_status(onDisk, error);
  if (!stdfs::exists(status)) refuse(kFileNotFound, "File not found: " + quoted(named));
  if (stdfs::is_symlink(status)) refuse(kPathFileAccess, quoted(named) + " is a link, not a database file");
  if (!stdfs::is_regular_file(status)) refuse(kPathFileAccess, quoted(named) + " is not a file");
  try {
    auto db = dao::DBEngine::instance().OpenDatabase(onDisk.string(), false, true);
    db->OpenRecordset("tbldbdesc")->Close();
    db->Close();
  } catch (const std::exception&) { refuse(kPathFileAccess, quoted(named) + " is not a project database"); }
  return onDisk;
}

// A new file beside `target`, removed again unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const stdfs::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) refuse(kPathNotFound, "Cannot write " + quoted(target.string()) + ": " + std::strerror(errno));
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryFile() {
    std::error_code ignored;
    if (!kept_) stdfs::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const stdfs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  stdfs::path path_;
  bool kept_ = false;
};

// A program that ended without closing a database leaves its last transactions in the database
// layer's log beside the file; opening and closing it writes them into the file. A database in
// use stays as it is, and the hold that follows refuses it.
void settle(const stdfs::path& file) {
  try {
    dao::DBEngine::instance().OpenDatabase(file.string(), true)->Close();
  } catch (const std::exception&) {}
}

void removeFile(const stdfs::path& path) {
  std::error_code ignored;
  stdfs::remove(path, ignored);
}

// Writes what the file system holds of a file or a folder to the disk, so that a power cut
// after a renaming finds the renamed file whole.
void sync(const stdfs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    refuse(kPathFileAccess, "Cannot write " + quoted(path.string()) + " to the disk: " + std::strerror(error));
  }
  ::close(fd);
}

}  // namespace

void renameFile(const stdfs::path& from, const stdfs::path& to) {
  std::error_code error;
  stdfs::rename(from, to, error);
  if (error)
    refuse(kPathFileAccess,
           "Cannot rename " + quoted(from.string()) + " to " + quoted(to.string()) + ": " + error.message());
}

void backUpDatabase(const std::string& source, const std::string& destination, const Rename& rename) {
  const stdfs::path file = projectDatabase(source);
  if (destination.empty()) refuse(kPathNotFound, "Path not found: the backup of " + quoted(source) + " has no name");
  const stdfs::path target = fs::findCaseInsensitive(destination);
  std::error_code error;
  if (stdfs::equivalent(file, target, error))
    refuse(kPathFileAccess, "The backup " + quoted(destination) + " would replace the database itself");
  settle(file);
  dao::DatabaseHold hold(file.string());
  // An older copy is replaced whole: held, so that no program has it open, and without its log.
  std::optional<dao::DatabaseHold> older;
  if (stdfs::exists(target, error)) {
    older.emplace(target.string());
    older->discardLog();
  }
  TemporaryFile copy(target);
  stdfs::copy_file(file, copy.path(), stdfs::copy_options::overwrite_existing, error);
  if (error) refuse(kPathFileAccess, "Cannot copy " + quoted(source) + ": " + error.message());
  sync(copy.path());
  rename(copy.path(), target);
  copy.keep();
  sync(target.parent_path());
}

InPlaceCompaction::InPlaceCompaction(const std::string& path, Rename rename)
    : path_(projectDatabase(path)),
      copy_(path_.string() + ".cmp"),
      backup_(path_.string() + ".bak"),
      rename_(std::move(rename)),
      hold_(std::make_unique<dao::DatabaseHold>(path_.string())) {
  // A copy under our name is what an earlier compaction left when it was cut short.
  std::error_code error;
  stdfs::remove(copy_, error);
  if (error)
    refuse(kPathFileAccess, "Cannot remove the earlier copy " + quoted(copy_.string()) + ": " + error.message());
  dao::DBEngine::instance().CompactDatabase(*hold_, copy_.string());
  stdfs::permissions(copy_, stdfs::status(path_, error).permissions(), error);
  sync(copy_);
}

InPlaceCompaction::~InPlaceCompaction() {
  if (!swapped_) removeFile(copy_);
}

// The database stays under its name throughout: the backup is a second name of the original,
// and the copy replaces the name in one renaming.
void InPlaceCompaction::swapInCopy() {
  std::error_code error;
  stdfs::remove(backup_, error);
  if (!error) stdfs::create_hard_link(path_, backup_, error);
  if (error) refuse(kPathFileAccess, "Cannot make the backup " + quoted(backup_.string()) + ": " + error.message());
  sync(path_.parent_path());
  rename_(copy_, path_);
  swapped_ = true;
  sync(path_.parent_path());
}

}  // namespace bootrig

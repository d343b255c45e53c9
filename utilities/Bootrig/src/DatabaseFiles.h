#pragma once
// The file work of the deferred database requests. A request names a project database: an
// existing regular file (not a link), found without regard to case, that opens as a project
// database (it has the table "tbldbdesc"). While a request works on the file, the file is held
// so that no program opens it. Failures throw errors of the Visual Basic kind (source
// "Bootrig") or the database engine's; what a failed request leaves is said with each.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace dao {
class DatabaseHold;
}

namespace bootrig {

using Rename = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Renames a file, replacing a file at `to`; a failure throws its text.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the project database at `source` to `destination`, which must not be the same file,
// through a temporary file beside it renamed into place; the copy holds what a program that
// ended without closing the database had written. An older copy at `destination` is replaced
// only when no program has it open. A failure leaves both as they were.
void backUpDatabase(const std::string& source, const std::string& destination, const Rename& rename);

// Compaction of a project database in place: the compacted copy takes the file's name and the
// original keeps it with ".bak" appended, replacing an older one. The file is held from the
// compaction until the copy has its name; a database is under the name at every moment.
class InPlaceCompaction {
 public:
  // Compacts the file into its path with ".cmp" appended, replacing what an earlier compaction
  // left there. A failure leaves the file as it was and no copy.
  InPlaceCompaction(const std::string& path, Rename rename);
  ~InPlaceCompaction();
  InPlaceCompaction(const InPlaceCompaction&) = delete;
  InPlaceCompaction& operator=(const InPlaceCompaction&) = delete;

  // Gives the two files their names. When the renaming fails the original stays at its path
  // (and under ".bak"), the copy is removed and the failure thrown.
  void swapInCopy();

 private:
  std::filesystem::path path_;
  std::filesystem::path copy_;
  std::filesystem::path backup_;
  Rename rename_;
  std::unique_ptr<dao::DatabaseHold> hold_;
  bool swapped_ = false;
};

}  // namespace bootrig

#pragma once
// A database file held open exclusively without a connection: while the hold lives no
// connection, in this process or another, opens the file, whatever name it is given
// meanwhile. A program that replaces a database by a compacted copy holds the original from
// the compaction until the copy has taken its name.
#include <memory>
#include <string>
#include <string_view>

namespace dao {

class OpenLock;

class DatabaseHold {
 public:
  // Jet's file-not-found error when there is no file at `path` (found without regard to
  // case), file-in-use when any connection has it open.
  explicit DatabaseHold(std::string_view path);
  ~DatabaseHold();
  DatabaseHold(const DatabaseHold&) = delete;
  DatabaseHold& operator=(const DatabaseHold&) = delete;

  // The file's path as spelt on disk.
  const std::string& path() const { return path_; }

  // Removes the engine's log beside a file that is about to be replaced whole: a log that a
  // program left when it ended without closing the database would be taken for the new file's.
  // Throws std::system_error when the log stays.
  void discardLog() const;

 private:
  std::string path_;
  std::unique_ptr<OpenLock> lock_;
};

}  // namespace dao

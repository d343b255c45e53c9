#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dao {

// Marks a database file as open, shared or exclusive, for every connection in every
// process: a lock on a byte of the file that SQLite never locks, held through one
// descriptor per file per process (closing a second descriptor of a file would drop
// SQLite's own locks, so the descriptor lives until the last holder in this process
// has closed its connections).
// The same descriptor holds the marks that other connections test before they read or
// write: a table's write and deny marks and a row's claim, each a byte of its own.
class OpenLock {
 public:
  enum class Kind { Shared, Exclusive };

  // Throws the Jet error when the file is open exclusively elsewhere (shared) or open
  // at all elsewhere (exclusive).
  OpenLock(const std::string& path, Kind kind);
  // Releases the marks this holder still has.
  ~OpenLock();
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

  struct Entry;
  class Hold;

  // A mark on a byte for as long as the hold lives. An exclusive mark is refused
  // (nullptr) while anyone else has the byte; shared marks are never refused.
  std::shared_ptr<Hold> hold(off_t byte, bool exclusive);
  // True when a connection other than this one has a mark on the byte.
  bool heldByOthers(off_t byte) const;

 private:
  std::shared_ptr<Entry> entry_;
  Kind kind_;
  std::uint64_t id_;  // names this holder in the process's marks, never reused
};

enum class TableMark { Writing, DenyWrite, DenyRead };

// The byte of a table's mark and of a row's claim (names compared without regard to case).
off_t tableByte(std::string_view table, TableMark mark);
off_t rowByte(std::string_view table, std::int64_t rowid);

}  // namespace dao

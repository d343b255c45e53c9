#pragma once
#include <memory>
#include <string>

namespace dao {

// Marks a database file as open, shared or exclusive, for every connection in every
// process: a lock on a byte of the file that SQLite never locks, held through one
// descriptor per file per process (closing a second descriptor of a file would drop
// SQLite's own locks, so the descriptor lives until the last holder in this process
// has closed its connections).
class OpenLock {
 public:
  enum class Kind { Shared, Exclusive };

  // Throws the Jet error when the file is open exclusively elsewhere (shared) or open
  // at all elsewhere (exclusive).
  OpenLock(const std::string& path, Kind kind);
  ~OpenLock();
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

  struct Entry;

 private:
  std::shared_ptr<Entry> entry_;
  Kind kind_;
};

}  // namespace dao

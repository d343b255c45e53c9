#pragma once
// One prepared SQLite statement; failures throw SqliteError.
#include "base/WinTypes.h"

#include <sqlite3.h>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, sqlite3_int64 value);
  Statement& bind(int index, std::string_view text);
  Statement& bindBlob(int index, std::span<const BYTE> data);

  // Steps once; true while a row is available.
  bool step();
  void run();

  sqlite3_int64 integer(int column) const;
  std::string text(int column) const;
  std::vector<BYTE> blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Runs statements without parameters or results.
void execute(sqlite3* db, const char* sql);

}  // namespace registry

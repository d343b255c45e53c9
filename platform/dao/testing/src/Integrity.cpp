/*
 * Opens a database file directly through SQLite, runs its integrity check and returns the first
 * row of the answer, or SQLite's error message when there is none.
 */
#include "daotesting/Integrity.h"

#include <sqlite3.h>

#include <stdexcept>

namespace dao {

std::string integrityOf(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle that has to be closed.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file);
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* check = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  else
    result = sqlite3_errmsg(db);
  // The statement goes first, because sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(check);
  sqlite3_close(db);
  return result;
}

}  // namespace dao

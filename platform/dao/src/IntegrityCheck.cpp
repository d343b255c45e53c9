/*
 * Opens the file on a connection of its own and returns the first row of SQLite's integrity check,
 * "ok" when it finds no problem.
 */
#include "dao/IntegrityCheck.h"

#include "SqliteConnection.h"

namespace dao {

std::string integrityCheck(const std::string& path) {
  SqliteConnection connection(path, SqliteConnection::Mode::ReadWrite);
  return connection.query("PRAGMA integrity_check").at(0).at(0).asText();
}

}  // namespace dao

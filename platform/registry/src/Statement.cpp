/*
 * Wraps the life of one SQLite statement: prepare, bind, step, read, finalize. Parameters are
 * bound before the first step, and columns are read while step has just returned true. Results are
 * copied out, so they outlive the row.
 */
#include "Statement.h"

namespace registry {
namespace {

// The message belongs to the connection and a later call may replace it, so it is copied into the
// exception at once.
[[noreturn]] void fail(sqlite3* db) { throw SqliteError(sqlite3_errmsg(db)); }

}  // namespace

// The length is passed, so sql needs no terminator. If preparing fails, SQLite leaves the
// statement null and nothing has to be finalized.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) fail(db);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, sqlite3_int64 value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before step.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_);
  return *this;
}

Statement& Statement::bindBlob(int index, std::span<const BYTE> data) {
  // A null pointer would bind SQL NULL rather than an empty blob.
  static const BYTE empty = 0;
  const void* bytes = data.empty() ? &empty : data.data();
  if (sqlite3_bind_blob(statement_, index, bytes, static_cast<int>(data.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_);
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  fail(db_);
}

void Statement::run() {
  while (step()) {}
}

sqlite3_int64 Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::text(int column) const {
  const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The byte count is read after the text, whose conversion may change it, and keeps embedded
  // zeros. SQL NULL reads as an empty string.
  return chars ? std::string(chars, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

std::vector<BYTE> Statement::blob(int column) const {
  const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
  return bytes ? std::vector<BYTE>(bytes, bytes + sqlite3_column_bytes(statement_, column)) : std::vector<BYTE>();
}

void execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
}

}  // namespace registry

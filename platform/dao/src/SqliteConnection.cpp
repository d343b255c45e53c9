#include "SqliteConnection.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "JetFunctions.h"
#include "JetSqliteError.h"
#include "Placeholders.h"
#include "dao/FaultSeam.h"
#include "dao/JetError.h"
#include "kernel/Synch.h"
#include "kernel/VirtualClock.h"

namespace dao {

// Waits on the kernel clock while another connection holds the file. Under a virtual
// clock no real time passes, so the engine reports the lock at once instead of waiting.
int waitWhileBusy(void* connection, int attempt) {
  auto& c = *static_cast<SqliteConnection*>(connection);
  if (attempt == 0) c.busySince_ = GetTickCount64();
  if (dynamic_cast<kernel::VirtualClock*>(&kernel::clock())) return 0;
  if (GetTickCount64() - c.busySince_ >= c.wait_->limitMs()) return 0;
  Sleep(attempt < 20 ? 1 : 5);
  return 1;
}

std::uint64_t LockWait::limitMs() const {
  return static_cast<std::uint64_t>(std::max(0L, retries.load())) *
         static_cast<std::uint64_t>(std::max(0L, delay.load()));
}

bool LockWait::until(const std::function<bool()>& free) const {
  if (free()) return true;
  if (dynamic_cast<kernel::VirtualClock*>(&kernel::clock())) return false;
  const std::uint64_t since = GetTickCount64();
  for (int attempt = 0; GetTickCount64() - since < limitMs(); ++attempt) {
    Sleep(attempt < 20 ? 1 : 5);
    if (free()) return true;
  }
  return false;
}

namespace {

constexpr std::size_t statementCacheLimit = 256;

std::atomic<FaultSeam> faultSeam{nullptr};

// The injected result code when this is the failing call.
int injected(FaultPoint where) {
  FaultSeam seam = faultSeam.load();
  return seam ? seam(where) : SQLITE_OK;
}

void note(std::vector<std::string>& tables, const char* name) {
  if (std::find(tables.begin(), tables.end(), name) == tables.end()) tables.emplace_back(name);
}

}  // namespace

// Collects the tables of the main database (not SQLite's and the catalog's own) that a
// statement being prepared reads and writes. A table read only for its count comes
// without a database name.
int noteAccess(void* connection, int action, const char* table, const char*, const char* database, const char*) {
  TableAccess* a = static_cast<SqliteConnection*>(connection)->noting_;
  if (!a || !table || (database && std::strcmp(database, "main") != 0)) return SQLITE_OK;
  if (sqlite3_strnicmp(table, "sqlite_", 7) == 0 || sqlite3_strnicmp(table, "MSys", 4) == 0) return SQLITE_OK;
  if (action == SQLITE_READ)
    note(a->reads, table);
  else if (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE)
    note(a->writes, table);
  return SQLITE_OK;
}

void setFaultSeam(FaultSeam seam) { faultSeam = seam; }

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql) : connection_(connection) {
  auto plain = plainPlaceholders(sql, sqlite3_limit(connection.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  if (plain) {
    sql = plain->sql;
    auto& positions = positions_.emplace();
    for (std::size_t i = 0; i < plain->numbers.size(); ++i) {
      auto number = static_cast<std::size_t>(plain->numbers[i]);
      if (positions.size() <= number) positions.resize(number + 1);
      positions[number].push_back(static_cast<int>(i) + 1);
    }
  }
  connection.noting_ = &access_;
  int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  connection.noting_ = nullptr;
  if (rc != SQLITE_OK) connection.fail(rc);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::bind(int index, SqlView v) {
  if (!positions_) {
    bindAt(index, v);
    return;
  }
  // A declared parameter that the statement never uses has no placeholder.
  if (index < 0 || static_cast<std::size_t>(index) >= positions_->size()) return;
  for (int position : (*positions_)[static_cast<std::size_t>(index)]) bindAt(position, v);
}

void SqliteStatement::bindAt(int index, SqlView v) {
  // A declared parameter that the statement never uses has no placeholder.
  if (index > sqlite3_bind_parameter_count(stmt_)) return;
  int rc;
  if (v.isNull())
    rc = sqlite3_bind_null(stmt_, index);
  else if (v.isInteger())
    rc = sqlite3_bind_int64(stmt_, index, v.asInteger());
  else if (v.isReal())
    rc = sqlite3_bind_double(stmt_, index, v.asReal());
  else if (v.isText())
    rc = sqlite3_bind_text64(stmt_, index, v.asText().data(), v.asText().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  else
    rc = sqlite3_bind_blob64(stmt_, index, v.asBlob().data(), v.asBlob().size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) connection_.fail(rc);
}

bool SqliteStatement::step() {
  StatementGuard* guard = connection_.guard();
  if (guard && !sqlite3_stmt_busy(stmt_)) {
    try {
      guard->starting(access_);
    } catch (...) {
      guard->finished();
      throw;
    }
  }
  int rc = injected(FaultPoint::Step);
  if (rc == SQLITE_OK && !sqlite3_stmt_readonly(stmt_)) rc = injected(FaultPoint::Write);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  ended();
  if (rc == SQLITE_DONE) return false;
  connection_.fail(rc);
}

void SqliteStatement::reset() {
  if (sqlite3_stmt_busy(stmt_)) ended();
}

void SqliteStatement::ended() {
  sqlite3_reset(stmt_);
  if (StatementGuard* guard = connection_.guard()) guard->finished();
}

void SqliteStatement::run() {
  while (step()) {}
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

std::int64_t SqliteStatement::integer(int i) const { return sqlite3_column_int64(stmt_, i); }

// One call into the statement per column; the value's own accessors are cheap.
SqlView SqliteStatement::view(int i) const {
  sqlite3_value* v = sqlite3_column_value(stmt_, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return SqlView::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return SqlView::real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return SqlView::text(std::string_view(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
      // A blob of no bytes has no pointer; it stays a blob.
      const char* b = static_cast<const char*>(sqlite3_value_blob(v));
      return SqlView::blob(std::string_view(b ? b : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    default: return SqlView();
  }
}

namespace {

// No connection has the file open, nor left a log beside it. Only names are looked at: a
// descriptor of the file opened and closed here would drop this process's locks on it.
bool nothingBeside(const std::string& path) {
  std::error_code error;
  for (const char* log : {"-wal", "-shm", "-journal"})
    if (std::filesystem::exists(path + log, error)) return false;
  return true;
}

// How a connection opens the file. A connection that cannot write leaves the -wal and -shm it
// made, which only a writer's close removes: so a file this process cannot write is opened as
// unchanging, when no one has it open, and a read-only connection to a file it can write is a
// writer that refuses to write.
enum class Access { Plain, Unchanging, WritesRefused };

Access accessOf(const std::string& path, SqliteConnection::Mode mode) {
  if (mode == SqliteConnection::Mode::Create || !nothingBeside(path)) return Access::Plain;
  if (::access(path.c_str(), W_OK) != 0) return Access::Unchanging;
  return mode == SqliteConnection::Mode::ReadOnly ? Access::WritesRefused : Access::Plain;
}

// The file's name as a URI, every byte but the plain ones escaped.
std::string uriOf(const std::string& path) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/._-~", c)) {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out + "?immutable=1";
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, Mode mode, std::shared_ptr<const LockWait> wait)
    : path_(path), wait_(std::move(wait)) {
  if (mode != Mode::Create && !std::filesystem::exists(path)) throwJetError(jetFileNotFound, {path});
  const Access access = accessOf(path, mode);
  int flags = access == Access::WritesRefused ? SQLITE_OPEN_READWRITE
              : mode == Mode::ReadOnly        ? SQLITE_OPEN_READONLY
              : mode == Mode::Reader          ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                              : SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
  if (access == Access::Unchanging) flags |= SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(access == Access::Unchanging ? uriOf(path).c_str() : path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    throwJetError(rc == SQLITE_CANTOPEN ? jetBadPath : jetCannotOpenDatabase, {path});
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, waitWhileBusy, this);
  // Set once: setting an authorizer expires every statement prepared on the connection.
  sqlite3_set_authorizer(db_, noteAccess, this);
  registerJetFunctions(db_);
  try {
    if (access == Access::WritesRefused) exec("PRAGMA query_only=ON");
    query("SELECT count(*) FROM sqlite_master");
    if (mode != Mode::ReadOnly && mode != Mode::Reader) {
      query("PRAGMA journal_mode=WAL");
      exec("PRAGMA synchronous=NORMAL");
    }
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteConnection::~SqliteConnection() {
  dataVersion_.reset();
  statements_.clear();
  sqlite3_close_v2(db_);
}

void SqliteConnection::exec(std::string_view sql) {
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

void SqliteConnection::commit() {
  int rc = injected(FaultPoint::Commit);
  if (rc != SQLITE_OK) fail(rc);
  exec("COMMIT");
}

void SqliteConnection::release(std::string_view savepoint) {
  int rc = injected(FaultPoint::Commit);
  if (rc != SQLITE_OK) fail(rc);
  exec("RELEASE " + std::string(savepoint));
}

SqliteStatement& SqliteConnection::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return *found->second;
  if (statements_.size() >= statementCacheLimit) statements_.clear();
  auto st = std::make_unique<SqliteStatement>(*this, sql);
  return *statements_.emplace(sql, std::move(st)).first->second;
}

std::vector<std::vector<SqlValue>> SqliteConnection::query(std::string_view sql, const std::vector<SqlValue>& values) {
  SqliteStatement st(*this, sql);
  for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i) + 1, values[i]);
  std::vector<std::vector<SqlValue>> rows;
  while (st.step()) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(st.columnCount()));
    for (int c = 0; c < st.columnCount(); ++c) row.push_back(st.column(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }

std::int64_t SqliteConnection::dataVersion() {
  if (!dataVersion_) dataVersion_ = std::make_unique<SqliteStatement>(*this, "PRAGMA data_version");
  std::int64_t version = dataVersion_->step() ? dataVersion_->column(0).asInteger() : 0;
  dataVersion_->reset();
  return version;
}

void SqliteConnection::fail(int code) { throwSqliteError(db_, code, path_); }

}  // namespace dao

#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SqlValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao {

class SqliteConnection;

// The tables of the database that a statement reads and writes, as SQLite names them
// while it prepares the statement (triggers included).
struct TableAccess {
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};

// What the owner of a connection checks when a statement starts and does when it ends.
class StatementGuard {
 public:
  virtual ~StatementGuard() = default;
  virtual void starting(const TableAccess& access) = 0;
  virtual void finished() = 0;
};

// How long a statement waits for another connection that holds the file: the engine's
// lock retries times the delay between them, in milliseconds.
struct LockWait {
  std::atomic<long> retries{20};
  std::atomic<long> delay{100};

  std::uint64_t limitMs() const;
  // Tries `free` again until it holds or the wait has passed; false when it never held.
  // Under a virtual clock no real time passes, so it is tried once.
  bool until(const std::function<bool()>& free) const;
};

// One prepared statement; reset after every run so it never holds a read snapshot.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // 1-based, as numbered in the SQL (?NNN, or "?" after the highest before it).
  void bind(int index, SqlView value);
  void bind(int index, const SqlValue& value) { bind(index, value.view()); }

  // Steps once; true when a row is ready. Errors become Jet errors.
  bool step();
  void reset();
  // Runs to the end and resets; retries while another connection holds the file.
  void run();

  int columnCount() const;
  SqlValue column(int index) const { return view(index).value(); }  // 0-based
  // A value without a copy; valid until the statement moves on.
  SqlView view(int index) const;
  std::int64_t integer(int index) const;

  const TableAccess& access() const { return access_; }

 private:
  void ended();

  void bindAt(int position, SqlView value);

  SqliteConnection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
  TableAccess access_;
  // When the SQL was prepared with plain placeholders: the positions of each number's.
  std::optional<std::vector<std::vector<int>>> positions_;
};

// One SQLite connection with the Jet collation and functions, WAL and a busy time-out.
class SqliteConnection {
 public:
  // A reader is read-only and used by one thread at a time.
  enum class Mode { ReadWrite, ReadOnly, Create, Reader };

  SqliteConnection(const std::string& path, Mode mode,
                   std::shared_ptr<const LockWait> wait = std::make_shared<const LockWait>());
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Checks every statement of this connection before it starts and after it ends.
  void guard(StatementGuard* guard) { guard_ = guard; }
  StatementGuard* guard() const { return guard_; }

  // Runs statements without parameters.
  void exec(std::string_view sql);
  // Ends the transaction, or releases a savepoint, which commits when it is the outermost.
  void commit();
  void release(std::string_view savepoint);
  // A prepared statement kept for reuse; every use runs it to the end or resets it.
  SqliteStatement& prepared(const std::string& sql);
  // Runs one statement with positional values and returns its rows.
  std::vector<std::vector<SqlValue>> query(std::string_view sql, const std::vector<SqlValue>& values = {});

  std::int64_t changes() const;
  // Counts commits by other connections; changes when someone else wrote the file.
  std::int64_t dataVersion();

  // Throws the Jet error for a failed SQLite call.
  [[noreturn]] void fail(int code);

 private:
  friend int waitWhileBusy(void* connection, int attempt);
  friend int noteAccess(void* connection, int action, const char* table, const char*, const char* database,
                        const char*);
  friend class SqliteStatement;

  std::string path_;
  sqlite3* db_ = nullptr;
  std::shared_ptr<const LockWait> wait_;
  std::uint64_t busySince_ = 0;
  StatementGuard* guard_ = nullptr;
  TableAccess* noting_ = nullptr;  // of the statement being prepared
  std::unique_ptr<SqliteStatement> dataVersion_;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
};

}  // namespace dao

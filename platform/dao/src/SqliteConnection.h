#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SqlValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao {

class SqliteConnection;

// One prepared statement; reset after every run so it never holds a read snapshot.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void bind(int index, const SqlValue& value);  // 1-based

  // Steps once; true when a row is ready. Errors become Jet errors.
  bool step();
  void reset();
  // Runs to the end and resets; retries while another connection holds the file.
  void run();

  int columnCount() const;
  SqlValue column(int index) const;  // 0-based

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
};

// One SQLite connection with the Jet collation and functions, WAL and a busy time-out.
class SqliteConnection {
 public:
  enum class Mode { ReadWrite, ReadOnly, Create };

  SqliteConnection(const std::string& path, Mode mode);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Runs statements without parameters.
  void exec(std::string_view sql);
  // Runs one statement with positional values and returns its rows.
  std::vector<std::vector<SqlValue>> query(std::string_view sql, const std::vector<SqlValue>& values = {});

  std::int64_t changes() const;
  // Counts commits by other connections; changes when someone else wrote the file.
  std::int64_t dataVersion();

  // Throws the Jet error for a failed SQLite call.
  [[noreturn]] void fail(int code);

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  std::uint64_t busySince_ = 0;
  std::unique_ptr<SqliteStatement> dataVersion_;
};

// How long a statement waits for another connection that holds the file.
inline constexpr int busyTimeoutMs = 15000;

}  // namespace dao

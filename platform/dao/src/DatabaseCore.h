#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Catalog.h"
#include "JetTranslator.h"
#include "OpenLock.h"

#include <utility>
#include "SqliteConnection.h"

namespace dao {

class DatabaseCore;

// The rows of a statement, read as a recordset moves on, on a connection of the
// database's pool: a recordset still reading holds its read snapshot there and never
// holds back the database's own connection. The connection keeps the statement prepared
// for the next reader of the same SQL.
class RowReader {
 public:
  RowReader(DatabaseCore& core, std::unique_ptr<SqliteConnection> connection, const std::string& sql,
            const std::vector<SqlValue>& values);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // The statement on its next row; nullptr after the last one. Once the database has
  // closed, Jet's invalid-object error.
  const SqliteStatement* next();
  // The statement while it stands on the row that next() gave last, else nullptr.
  const SqliteStatement* onRow() const { return statement_; }
  // Ends the reading when the database closes.
  void cut();

 private:
  void stop();

  DatabaseCore& core_;
  std::unique_ptr<SqliteConnection> connection_;
  SqliteStatement* statement_ = nullptr;  // kept by the connection
  bool cut_ = false;
};

// One open database file: its lock, its SQLite connection, its catalog and the
// translations and statements prepared on it. Recordsets, query definitions and
// schema objects share it; the workspace that opened it drives its transactions.
// Before a statement starts it checks the marks of other connections: a table that
// another denies reading cannot be read, one that another denies writing cannot be
// written; a table written here is marked as being written until the work commits.
class DatabaseCore : private StatementGuard {
 public:
  enum class Open { Existing, Create };
  using Hold = std::shared_ptr<OpenLock::Hold>;

  DatabaseCore(std::string name, const std::string& path, Open open, bool exclusive, bool readOnly,
               std::shared_ptr<const LockWait> wait = std::make_shared<const LockWait>());
  ~DatabaseCore() override;

  const std::string& name() const { return name_; }
  bool readOnly() const { return readOnly_; }
  bool isOpen() const { return db_ != nullptr; }
  void close();

  SqliteConnection& connection();
  // The catalog, read again when another connection changed the schema; while a pin
  // lives it is checked once, not at every use.
  Catalog& catalog();
  class Pin {
   public:
    explicit Pin(DatabaseCore& core) : core_(core) { ++core_.pins_; }
    ~Pin() {
      if (--core_.pins_ == 0) core_.checked_ = false;
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

   private:
    DatabaseCore& core_;
  };
  JetTranslator translator() { return JetTranslator(catalog()); }

  // A translation of Jet SQL, kept until the schema changes; the recordsets opened on it share it.
  std::shared_ptr<const Translation> translate(std::string_view sql);
  // A prepared statement kept for reuse; every use runs it to the end.
  SqliteStatement& prepared(const std::string& sql);
  // The prepared statement with the values bound in order.
  SqliteStatement& bound(const std::string& sql, const std::vector<SqlValue>& values);

  // The rows of a query as they are read (outside a transaction).
  std::shared_ptr<RowReader> read(const std::string& sql, const std::vector<SqlValue>& values);
  void giveBack(std::unique_ptr<SqliteConnection> connection);
  bool inTransaction() const { return depth_ > 0; }

  // Binds values given in the order of the translation's parameters and runs the statement.
  long execute(const Translation& t, const std::vector<SqlValue>& values);

  // The next counter value of a table, taken now so that no other row can get it.
  std::int64_t reserveCounter(const std::string& table);
  // The value of a field's default value expression.
  SqlValue defaultValue(const ColumnInfo& column);

  // Runs work as one unit: all of its writes are kept, or none.
  void atomically(const std::function<void()>& work);
  // Runs the work of one statement, which SQLite itself keeps or undoes whole.
  void singly(const std::function<void()>& work);

  // Claims a row for an edit; another connection's claim is Jet's locked-record error.
  Hold claimRow(const std::string& table, std::int64_t rowid);
  // Throws the locked-record error when another connection has claimed the row.
  void requireUnclaimed(const std::string& table, std::int64_t rowid);
  // Denies other connections writing (and with dbDenyRead reading) the tables for as long
  // as the holds live; refused while another connection is writing one of them.
  std::vector<Hold> deny(const std::vector<std::string>& tables, long options);

  // The file's identity (device and inode): one file however it was named.
  std::pair<unsigned long, unsigned long> fileId() const { return fileId_; }

  // Write transactions take the file for writing at once, unless `takeFile` is false: another
  // database of the same file in the transaction holds it (one connection at a time writes a file).
  void begin(bool takeFile = true);
  void commit();
  void rollback();

 private:
  void starting(const TableAccess& access) override;
  void finished() override;
  OpenLock& lock();

  std::string name_;
  std::pair<unsigned long, unsigned long> fileId_;
  bool readOnly_;
  std::shared_ptr<const LockWait> wait_;
  std::unique_ptr<OpenLock> lock_;
  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<Catalog> catalog_;
  std::uint64_t generation_ = 0;
  int pins_ = 0;
  bool checked_ = false;
  std::map<std::string, std::shared_ptr<const Translation>, std::less<>> translations_;
  std::vector<Hold> writing_;
  std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
  std::vector<std::weak_ptr<RowReader>> readers_;
  int depth_ = 0;
  std::vector<std::string> writtenTables_;  // the tables writing_ marks
  struct Default {
    std::string sql;
    bool fixed;                     // the same at every use
    std::optional<SqlValue> value;  // of a fixed one, once worked out
  };
  std::map<std::string, Default, std::less<>> defaults_;  // by default value expression
};

}  // namespace dao

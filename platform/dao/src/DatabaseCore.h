#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Catalog.h"
#include "JetTranslator.h"
#include "OpenLock.h"
#include "SqliteConnection.h"

namespace dao {

// One open database file: its lock, its SQLite connection, its catalog and the
// translations and statements prepared on it. Recordsets, query definitions and
// schema objects share it; the workspace that opened it drives its transactions.
class DatabaseCore {
 public:
  enum class Open { Existing, Create };

  DatabaseCore(std::string name, const std::string& path, Open open, bool exclusive, bool readOnly);
  ~DatabaseCore();

  const std::string& name() const { return name_; }
  bool readOnly() const { return readOnly_; }
  bool isOpen() const { return db_ != nullptr; }
  void close();

  SqliteConnection& connection();
  Catalog& catalog();
  JetTranslator translator() { return JetTranslator(catalog()); }

  // A translation of Jet SQL, kept until the schema changes.
  const Translation& translate(std::string_view sql);
  // A prepared statement kept for reuse; every use runs it to the end.
  SqliteStatement& prepared(const std::string& sql);

  // Binds values given in the order of the translation's parameters and runs the statement.
  long execute(const Translation& t, const std::vector<SqlValue>& values);

  // The next counter value of a table, taken now so that no other row can get it.
  std::int64_t reserveCounter(const std::string& table);
  // The value of a field's default value expression.
  SqlValue defaultValue(const ColumnInfo& column);

  void begin();
  void commit();
  void rollback();

 private:
  std::string name_;
  bool readOnly_;
  std::unique_ptr<OpenLock> lock_;
  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<Catalog> catalog_;
  std::uint64_t generation_ = 0;
  std::map<std::string, Translation, std::less<>> translations_;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
  int depth_ = 0;
};

}  // namespace dao

#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "JetSchema.h"
#include "SqlValue.h"
#include "SqliteConnection.h"

namespace dao {

struct IndexFieldInfo {
  std::string name;
  bool descending = false;
};

struct IndexInfo {
  std::string name;
  std::vector<IndexFieldInfo> fields;
  bool primary = false;
  bool unique = false;
  bool required = false;
  bool ignoreNulls = false;
};

struct RelationFieldInfo {
  std::string name;
  std::string foreignName;
};

struct RelationInfo {
  std::string name;
  std::string table;
  std::string foreignTable;
  long attributes = 0;
  std::vector<RelationFieldInfo> fields;
};

// The object a property belongs to: the database, a table, a field, a query or a relation.
struct PropertyOwner {
  std::string container;  // "Databases", "Tables", "Queries", "Relations"
  std::string object;
  std::string field;
};

struct PropertyInfo {
  std::string name;
  DataTypeEnum type = dbText;
  SqlValue value;
};

// What SQLite does not keep of a Jet database: field types and rules, indexes by
// table, stored queries, relations and user properties, in tables named MSys*.
// Rules and relations are enforced by triggers generated from them.
class Catalog : public SchemaLookup {
 public:
  explicit Catalog(SqliteConnection& db);

  const TableInfo* table(std::string_view name) const override;
  const std::string* storedQuery(std::string_view name, std::string* storedName) const override;

  // Reloads when another connection changed the schema; true when it did.
  bool refresh();
  // Forgets what was read, after a rollback undid changes made through this connection.
  void invalidate() { dataVersion_ = schemaVersion_ = userVersion_ = -1; }
  // Changes whenever the schema as seen by this connection changes.
  std::uint64_t generation() const { return generation_; }

  std::vector<std::string> tableNames() const;
  std::vector<std::string> queryNames() const;

  void createTable(const TableInfo& table, const std::vector<IndexInfo>& indexes);
  void dropTable(std::string_view name);
  void renameTable(std::string_view from, std::string_view to);

  void addColumn(std::string_view table, const ColumnInfo& column);
  void dropColumn(std::string_view table, std::string_view column);
  void renameColumn(std::string_view table, std::string_view from, std::string_view to);
  // Writes Required, AllowZeroLength and DefaultValue of an existing column.
  void updateColumn(std::string_view table, const ColumnInfo& column);

  std::vector<IndexInfo> indexes(std::string_view table) const;
  void createIndex(std::string_view table, const IndexInfo& index);
  void dropIndex(std::string_view table, std::string_view name);

  void saveQuery(std::string_view name, std::string_view sql);  // creates or replaces
  void dropQuery(std::string_view name);
  void renameQuery(std::string_view from, std::string_view to);

  std::vector<RelationInfo> relations() const;
  void createRelation(const RelationInfo& relation);
  void dropRelation(std::string_view name);

  std::vector<PropertyInfo> properties(const PropertyOwner& owner) const;
  void setProperty(const PropertyOwner& owner, const PropertyInfo& property);
  void dropProperty(const PropertyOwner& owner, std::string_view name);

  // Checks an object name as Jet does; throws the invalid-name error.
  static void checkName(std::string_view name);

 private:
  void ensureSystemTables();
  void load();
  // What the catalog holds of tables and queries after a change made through this connection.
  enum class Cached { Stale, Current };
  // Tells other connections of the change, and reads again what it made stale.
  void changed(Cached cached = Cached::Stale);
  void noteVersions();
  void rebuildTriggers();
  std::string columnDefinition(const ColumnInfo& c) const;
  void insertColumnRow(const std::string& table, const ColumnInfo& c, int ordinal);
  void createSqlIndex(const std::string& table, const IndexInfo& index);
  const TableInfo& existingTable(std::string_view name) const;

  SqliteConnection& db_;
  std::map<std::string, TableInfo> tables_;                             // by folded name
  std::map<std::string, std::pair<std::string, std::string>> queries_;  // folded name -> stored name, SQL
  std::int64_t dataVersion_ = -1;
  std::int64_t schemaVersion_ = -1;
  std::int64_t userVersion_ = -1;
  std::uint64_t generation_ = 0;
};

}  // namespace dao

#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "dao/Collection.h"
#include "dao/Property.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Relation.h"
#include "dao/TableDef.h"

namespace dao {

class DatabaseCore;
class WorkspaceCore;

// An open database file. Statements are Jet SQL; values reach them only as
// parameters of a query definition.
class Database {
 public:
  Database(std::shared_ptr<DatabaseCore> core, std::shared_ptr<WorkspaceCore> workspace);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The file name as it was given when the database was opened.
  const std::string& Name() const { return name_; }
  bool Updatable() const;

  // Runs an action statement or stored action query. Without parameters only.
  void Execute(std::string_view sql, long options = 0);
  long RecordsAffected() const { return recordsAffected_; }

  // A table name, a stored query name or a SELECT statement. The default type is a
  // table recordset for a table and a dynaset otherwise. With dbDenyWrite (dbDenyRead)
  // other users cannot write (read) its tables while it is open; dbOptimistic as the
  // lock type turns LockEdits off.
  std::shared_ptr<Recordset> OpenRecordset(std::string_view source, int type = 0, long options = 0, long lockType = 0);

  // A stored query when named (saved at once), a temporary one when the name is empty.
  std::shared_ptr<QueryDef> CreateQueryDef(std::string name = {}, std::string sql = {});
  std::shared_ptr<TableDef> CreateTableDef(std::string name = {}, long attributes = 0);
  std::shared_ptr<Relation> CreateRelation(std::string name = {}, std::string table = {}, std::string foreignTable = {},
                                           long attributes = 0);
  std::shared_ptr<Property> CreateProperty(std::string name = {}, DataTypeEnum type = dbText, com::Variant value = {});

  Collection<TableDef>& TableDefs() { return tableDefs_; }
  Collection<QueryDef>& QueryDefs() { return queryDefs_; }
  Collection<Relation>& Relations() { return relations_; }
  Collection<Property>& Properties() { return properties_; }
  std::shared_ptr<TableDef> TableDefs(std::string_view name) { return tableDefs_.Item(name); }
  std::shared_ptr<QueryDef> QueryDefs(std::string_view name) { return queryDefs_.Item(name); }
  std::shared_ptr<Property> Properties(std::string_view name) { return properties_.Item(name); }
  std::shared_ptr<Relation> Relations(std::string_view name) { return relations_.Item(name); }

  // The transaction of the workspace that opened this database.
  void BeginTrans();
  void CommitTrans(long options = 0);
  void Rollback();

  void Close();

 private:
  DatabaseCore& core() const;
  void bindCollections();
  std::shared_ptr<Recordset> openSource(std::string_view source, int type, long options);

  std::shared_ptr<DatabaseCore> core_;
  std::shared_ptr<WorkspaceCore> workspace_;
  std::string name_;
  long recordsAffected_ = 0;
  Collection<TableDef> tableDefs_;
  Collection<QueryDef> queryDefs_;
  Collection<Relation> relations_;
  Collection<Property> properties_;
};

}  // namespace dao

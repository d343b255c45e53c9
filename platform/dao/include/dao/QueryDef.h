#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "dao/Collection.h"
#include "dao/Parameter.h"
#include "dao/Property.h"
#include "dao/Recordset.h"

namespace dao {

class DatabaseCore;

// A query in Jet SQL: stored in the database under its name, or temporary when made
// with an empty name. Values reach it only through its Parameters, by name or position.
class QueryDef {
 public:
  QueryDef(std::shared_ptr<DatabaseCore> core, std::string name, std::string sql, bool stored);

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);  // renames a stored query
  const std::string& SQL() const { return sql_; }
  void SQL(std::string_view sql);  // a stored query is saved at once
  int Type() const;
  bool Updatable() const { return true; }

  Collection<Parameter>& Parameters() { return parameters_; }
  std::shared_ptr<Parameter> Parameters(std::string_view name) { return parameters_.Item(name); }
  std::shared_ptr<Parameter> Parameters(long index) { return parameters_.Item(index); }

  void Execute(long options = 0);
  long RecordsAffected() const { return recordsAffected_; }
  std::shared_ptr<Recordset> OpenRecordset(int type = dbOpenDynaset, long options = 0);

  Collection<Property>& Properties() { return properties_; }
  std::shared_ptr<Property> Properties(std::string_view name) { return properties_.Item(name); }
  std::shared_ptr<Property> CreateProperty(std::string name = {}, DataTypeEnum type = dbText, com::Variant value = {});
  void Close() {}

  // For the QueryDefs collection.
  void store();
  void forget();
  bool isStored() const { return stored_; }

 private:
  void readParameters();

  std::shared_ptr<DatabaseCore> core_;
  std::string name_;
  std::string sql_;
  bool stored_;
  long recordsAffected_ = 0;
  Collection<Parameter> parameters_;
  Collection<Property> properties_;
};

}  // namespace dao

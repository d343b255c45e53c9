#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "dao/Collection.h"
#include "dao/Field.h"
#include "dao/Index.h"
#include "dao/Property.h"
#include "dao/Recordset.h"

namespace dao {

class DatabaseCore;

// A table definition. Before it is appended to TableDefs it collects fields and indexes;
// once stored, appending, deleting and renaming fields and indexes change the table at once.
class TableDef {
 public:
  explicit TableDef(std::string name = {}, long attributes = 0) : name_(std::move(name)), attributes_(attributes) {}
  TableDef(const TableDef&) = delete;
  TableDef& operator=(const TableDef&) = delete;

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);  // renames a stored table
  long Attributes() const { return attributes_; }
  bool Updatable() const { return true; }
  long RecordCount() const;

  Collection<Field>& Fields() { return fields_; }
  std::shared_ptr<Field> Fields(std::string_view name) { return fields_.Item(name); }
  Collection<Index>& Indexes() { return indexes_; }
  std::shared_ptr<Index> Indexes(std::string_view name) { return indexes_.Item(name); }
  Collection<Property>& Properties() { return properties_; }
  std::shared_ptr<Property> Properties(std::string_view name) { return properties_.Item(name); }

  std::shared_ptr<Field> CreateField(std::string name = {}, DataTypeEnum type = dbText, long size = 0);
  std::shared_ptr<Index> CreateIndex(std::string name = {});
  std::shared_ptr<Property> CreateProperty(std::string name = {}, DataTypeEnum type = dbText, com::Variant value = {});
  std::shared_ptr<Recordset> OpenRecordset(int type = dbOpenTable, long options = 0);

  // For the TableDefs collection: creates the table, or binds to a stored one.
  void store(std::shared_ptr<DatabaseCore> core);
  void attach(std::shared_ptr<DatabaseCore> core);
  bool isStored() const { return core_ != nullptr; }

 private:
  std::shared_ptr<DatabaseCore> core_;
  std::string name_;
  long attributes_;
  Collection<Field> fields_;
  Collection<Index> indexes_;
  Collection<Property> properties_;
};

}  // namespace dao

#pragma once
#include <memory>
#include <string>

#include "dao/Collection.h"
#include "dao/Field.h"

namespace dao {

// A relation from a primary table to a foreign table. Unless dbRelationDontEnforce is
// set, every foreign row needs its primary row; dbRelationUpdateCascade and
// dbRelationDeleteCascade carry changes and deletions of primary rows to the foreign ones.
class Relation {
 public:
  Relation(std::string name = {}, std::string table = {}, std::string foreignTable = {}, long attributes = 0)
      : name_(std::move(name)),
        table_(std::move(table)),
        foreignTable_(std::move(foreignTable)),
        attributes_(attributes) {}

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);
  const std::string& Table() const { return table_; }
  void Table(std::string_view table);
  const std::string& ForeignTable() const { return foreignTable_; }
  void ForeignTable(std::string_view table);
  long Attributes() const { return attributes_; }
  void Attributes(long attributes);

  // Fields of the primary table, each with the ForeignName of its partner.
  Collection<Field>& Fields() { return fields_; }
  std::shared_ptr<Field> CreateField(std::string name = {}) { return std::make_shared<Field>(std::move(name)); }

  void markStored() { stored_ = true; }

 private:
  void requireUnstored() const;

  std::string name_;
  std::string table_;
  std::string foreignTable_;
  long attributes_;
  bool stored_ = false;
  Collection<Field> fields_;
};

}  // namespace dao

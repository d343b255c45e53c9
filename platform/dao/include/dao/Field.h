#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "com/Variant.h"
#include "dao/Collection.h"
#include "dao/Constants.h"
#include "dao/Property.h"

namespace dao {

class DatabaseCore;
class Cursor;

// A field of a table definition, an index, a relation or a recordset. In a stored
// table its settings are written at once; in a recordset it gives the current record's
// value.
class Field {
 public:
  explicit Field(std::string name = {}, DataTypeEnum type = dbText, long size = 0);

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);  // in a stored table: renames the field
  DataTypeEnum Type() const { return type_; }
  void Type(DataTypeEnum type);
  long Size() const;
  void Size(long size);
  long Attributes() const { return attributes_; }
  void Attributes(long attributes);
  bool Required() const { return required_; }
  void Required(bool required);
  bool AllowZeroLength() const { return allowZeroLength_; }
  void AllowZeroLength(bool allow);
  // The Jet expression of the value a new record starts with; other text is the value itself.
  const std::string& DefaultValue() const { return defaultValue_; }
  void DefaultValue(const com::Variant& value);
  short OrdinalPosition() const { return ordinal_; }
  // Relation fields: the matching field of the foreign table.
  const std::string& ForeignName() const { return foreignName_; }
  void ForeignName(std::string_view name);
  // Recordset fields: the table and field the value comes from, empty for an expression.
  const std::string& SourceTable() const { return sourceTable_; }
  const std::string& SourceField() const { return sourceField_; }

  // The current record's value (recordset fields only).
  com::Variant Value() const;
  void Value(const com::Variant& value);
  Field& operator=(const com::Variant& value) {
    Value(value);
    return *this;
  }

  Collection<Property>& Properties();
  std::shared_ptr<Property> Properties(std::string_view name) { return Properties().Item(name); }
  std::shared_ptr<Property> CreateProperty(std::string name = {}, DataTypeEnum type = dbText, com::Variant value = {});

  // For the objects that own fields.
  void attachToTable(std::shared_ptr<DatabaseCore> core, std::string table, short ordinal);
  void attachToRecordset(std::shared_ptr<Cursor> cursor, int index);
  bool isStored() const { return core_ != nullptr; }
  void setSource(std::string table, std::string field) {
    sourceTable_ = std::move(table);
    sourceField_ = std::move(field);
  }

 private:
  void storeSettings();
  void bindProperties();

  std::string name_;
  DataTypeEnum type_;
  long size_;
  long attributes_ = 0;
  bool required_ = false;
  bool allowZeroLength_ = false;
  std::string defaultValue_;
  short ordinal_ = 0;
  std::string foreignName_;
  std::string sourceTable_;
  std::string sourceField_;
  Collection<Property> properties_;
  std::shared_ptr<DatabaseCore> core_;  // a field of a stored table
  std::string table_;
  std::shared_ptr<Cursor> cursor_;  // a field of a recordset
  int index_ = -1;
};

}  // namespace dao

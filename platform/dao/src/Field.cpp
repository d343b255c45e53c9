/*
 * A field moves between three states. Unattached, it is a definition to be filled in freely;
 * attached to a table, core_ is set and the changes still allowed go to the catalog; attached to a
 * recordset, cursor_ is set and the setters here other than Value() refuse. Value() works only
 * through a cursor, which holds the data by index_.
 */
#include "dao/Field.h"

#include "Cursor.h"
#include "DatabaseCore.h"
#include "PropertyBinding.h"

namespace dao {
namespace {

// Sets a setting and stores it, keeping the old value when storing fails.
template <typename Setting, typename Store>
void changeStored(Setting& setting, Setting value, Store store) {
  Setting previous = std::move(setting);
  // The new value must be in place before store() runs, because storeSettings() reads it from the
  // field itself.
  setting = std::move(value);
  try {
    store();
  } catch (...) {
    setting = std::move(previous);
    throw;
  }
}

}  // namespace

Field::Field(std::string name, DataTypeEnum type, long size) : name_(std::move(name)), type_(type), size_(size) {
  properties_.setNotFoundError(jetPropertyNotFound);
}

long Field::Size() const {
  switch (type_) {
    case dbBoolean:
    case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong:
    case dbSingle: return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate: return 8;
    case dbGUID: return 16;
    // Text without a positive size counts as 255; types not listed here give 0.
    case dbText: return size_ > 0 ? size_ : 255;
    default: return 0;
  }
}

void Field::Name(std::string_view name) {
  if (cursor_) throwJetError(jetInvalidOperation);
  if (core_) {
    // The catalog needs the old name to find the column, so name_ changes only afterwards; if the
    // rename throws, the field keeps its name.
    core_->catalog().renameColumn(table_, name_, name);
    name_ = std::string(name);
    // The properties are bound under a path that contains the field's name, so a rename needs a
    // new binding.
    bindProperties();
    return;
  }
  name_ = std::string(name);
}

void Field::Type(DataTypeEnum type) {
  if (core_ || cursor_) throwJetError(jetInvalidOperation);
  type_ = type;
}

void Field::Size(long size) {
  if (core_ || cursor_) throwJetError(jetInvalidOperation);
  size_ = size;
}

void Field::Attributes(long attributes) {
  if (core_ || cursor_) throwJetError(jetInvalidOperation);
  attributes_ = attributes;
}

void Field::Required(bool required) {
  if (cursor_) throwJetError(jetInvalidOperation);
  changeStored(required_, required, [this] { storeSettings(); });
}

void Field::AllowZeroLength(bool allow) {
  if (cursor_) throwJetError(jetInvalidOperation);
  changeStored(allowZeroLength_, allow, [this] { storeSettings(); });
}

void Field::DefaultValue(const com::Variant& value) {
  if (cursor_) throwJetError(jetInvalidOperation);
  // Null and Empty both clear the default, which is then kept as empty text.
  changeStored(defaultValue_, value.isNull() || value.isEmpty() ? std::string() : value.toString(),
               [this] { storeSettings(); });
}

void Field::ForeignName(std::string_view name) {
  if (core_ || cursor_) throwJetError(jetInvalidOperation);
  foreignName_ = std::string(name);
}

void Field::storeSettings() {
  // Without a table the setting lives in the field alone.
  if (!core_) return;
  // Only the name and the three changeable settings are filled in; type, size and attributes are
  // refused by their setters once core_ is set.
  ColumnInfo c;
  c.name = name_;
  c.required = required_;
  c.allowZeroLength = allowZeroLength_;
  c.defaultValue = defaultValue_;
  core_->catalog().updateColumn(table_, c);
}

com::Variant Field::Value() const {
  if (!cursor_) throwJetError(jetInvalidOperation);
  return cursor_->value(index_);
}

void Field::Value(const com::Variant& value) {
  if (!cursor_) throwJetError(jetInvalidOperation);
  cursor_->setValue(index_, value);
}

Collection<Property>& Field::Properties() { return properties_; }

std::shared_ptr<Property> Field::CreateProperty(std::string name, DataTypeEnum type, com::Variant value) {
  return std::make_shared<Property>(std::move(name), type, std::move(value));
}

void Field::attachToTable(std::shared_ptr<DatabaseCore> core, std::string table, short ordinal) {
  core_ = std::move(core);
  table_ = std::move(table);
  ordinal_ = ordinal;
  // What the catalog knows replaces the field's own settings, including the spelling of its name.
  // A column it doesn't find leaves them as they were.
  if (const TableInfo* t = core_->catalog().table(table_)) {
    if (const ColumnInfo* c = t->column(name_)) {
      name_ = c->name;
      type_ = c->type;
      size_ = c->size;
      attributes_ = c->attributes;
      required_ = c->required;
      allowZeroLength_ = c->allowZeroLength;
      defaultValue_ = c->defaultValue;
    }
  }
  bindProperties();
}

void Field::bindProperties() {
  if (core_) dao::bindProperties(properties_, core_, {"Tables", table_, name_});
}

void Field::attachToRecordset(std::shared_ptr<Cursor> cursor, int index) {
  cursor_ = std::move(cursor);
  index_ = index;
  ordinal_ = static_cast<short>(index);
}

}  // namespace dao

#include "FieldObject.h"

namespace dao::automation {

com::Variant FieldObject::value() { return field_->Value(); }
void FieldObject::setValue(const VARIANT& newVal) { field_->Value(com::Variant(newVal)); }
com::Bstr FieldObject::name() { return field_->Name(); }
void FieldObject::setName(std::string_view newVal) { field_->Name(newVal); }
SHORT FieldObject::type() { return static_cast<SHORT>(field_->Type()); }
void FieldObject::setType(SHORT newVal) { field_->Type(static_cast<DataTypeEnum>(newVal)); }
LONG FieldObject::size() { return field_->Size(); }
void FieldObject::setSize(LONG newVal) { field_->Size(newVal); }
LONG FieldObject::attributes() { return field_->Attributes(); }
void FieldObject::setAttributes(LONG newVal) { field_->Attributes(newVal); }
bool FieldObject::required() { return field_->Required(); }
void FieldObject::setRequired(bool newVal) { field_->Required(newVal); }
bool FieldObject::allowZeroLength() { return field_->AllowZeroLength(); }
void FieldObject::setAllowZeroLength(bool newVal) { field_->AllowZeroLength(newVal); }
com::Variant FieldObject::defaultValue() { return field_->DefaultValue(); }
void FieldObject::setDefaultValue(const VARIANT& newVal) { field_->DefaultValue(com::Variant(newVal)); }
SHORT FieldObject::ordinalPosition() { return field_->OrdinalPosition(); }
com::Bstr FieldObject::foreignName() { return field_->ForeignName(); }
void FieldObject::setForeignName(std::string_view newVal) { field_->ForeignName(newVal); }
com::Bstr FieldObject::sourceTable() { return field_->SourceTable(); }
com::Bstr FieldObject::sourceField() { return field_->SourceField(); }

}  // namespace dao::automation

/*
 * Answers the automation members of a field and of a query parameter by passing each call to the
 * engine object in model_. A setter therefore changes the very object the engine works with, which
 * the collections and recordsets also hand out. Setters that take a VARIANT build a com::Variant
 * from it first, and a data type crosses the interface as a SHORT and is cast to or from
 * dao::DataTypeEnum.
 */
#include "FieldObject.h"

namespace daoauto {

com::Variant FieldObject::value() { return model_->Value(); }
void FieldObject::setValue(const VARIANT& newVal) { model_->Value(com::Variant(newVal)); }
com::Bstr FieldObject::name() { return model_->Name(); }
void FieldObject::setName(std::string_view newVal) { model_->Name(newVal); }
SHORT FieldObject::type() { return static_cast<SHORT>(model_->Type()); }
// The number is cast without a range check, so accepting or refusing a type code is left to the
// model.
void FieldObject::setType(SHORT newVal) { model_->Type(static_cast<dao::DataTypeEnum>(newVal)); }
LONG FieldObject::size() { return model_->Size(); }
void FieldObject::setSize(LONG newVal) { model_->Size(newVal); }
LONG FieldObject::attributes() { return model_->Attributes(); }
void FieldObject::setAttributes(LONG newVal) { model_->Attributes(newVal); }
bool FieldObject::required() { return model_->Required(); }
void FieldObject::setRequired(bool newVal) { model_->Required(newVal); }
bool FieldObject::allowZeroLength() { return model_->AllowZeroLength(); }
void FieldObject::setAllowZeroLength(bool newVal) { model_->AllowZeroLength(newVal); }
com::Variant FieldObject::defaultValue() { return model_->DefaultValue(); }
void FieldObject::setDefaultValue(const VARIANT& newVal) { model_->DefaultValue(com::Variant(newVal)); }
SHORT FieldObject::ordinalPosition() { return model_->OrdinalPosition(); }
com::Bstr FieldObject::foreignName() { return model_->ForeignName(); }
void FieldObject::setForeignName(std::string_view newVal) { model_->ForeignName(newVal); }
com::Bstr FieldObject::sourceTable() { return model_->SourceTable(); }
com::Bstr FieldObject::sourceField() { return model_->SourceField(); }

com::Variant ParameterObject::value() { return model_->Value(); }
void ParameterObject::setValue(const VARIANT& newVal) { model_->Value(com::Variant(newVal)); }
com::Bstr ParameterObject::name() { return model_->Name(); }
SHORT ParameterObject::type() { return static_cast<SHORT>(model_->Type()); }

}  // namespace daoauto

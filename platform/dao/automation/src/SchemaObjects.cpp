/*
 * Exposes index and table definitions to automation clients, both for reading a stored schema and
 * for building a new one. A client creates a field or an index from its parent, sets it up and
 * appends it to the parent's collection. The objects returned wrap the engine's models, and each
 * collection carries model_ as owner so that the definition outlives the client's own reference to
 * it.
 */
#include "SchemaObjects.h"

#include "RecordsetObject.h"

namespace daoauto {

com::Bstr IndexObject::name() { return model_->Name(); }
void IndexObject::setName(std::string_view newVal) { model_->Name(newVal); }
bool IndexObject::primary() { return model_->Primary(); }
void IndexObject::setPrimary(bool newVal) { model_->Primary(newVal); }
bool IndexObject::unique() { return model_->Unique(); }
void IndexObject::setUnique(bool newVal) { model_->Unique(newVal); }
bool IndexObject::required() { return model_->Required(); }
void IndexObject::setRequired(bool newVal) { model_->Required(newVal); }
bool IndexObject::ignoreNulls() { return model_->IgnoreNulls(); }
void IndexObject::setIgnoreNulls(bool newVal) { model_->IgnoreNulls(newVal); }
bool IndexObject::foreign() { return model_->Foreign(); }
com::ComPtr<IDispatch> IndexObject::fields(const VARIANT& Index) {
  return itemOrAll(com::make<FieldsObject>(model_, model_->Fields()), Index);
}
com::ComPtr<::Field> IndexObject::createField(const VARIANT& Name) {
  // The new field is only returned here; it joins the index when the client appends it to Fields.
  return wrap<FieldObject>(model_->CreateField(optionalText(Name)));
}

com::ComPtr<IDispatch> TableDefObject::fields(const VARIANT& Index) {
  return itemOrAll(com::make<FieldsObject>(model_, model_->Fields()), Index);
}
com::Bstr TableDefObject::name() { return model_->Name(); }
void TableDefObject::setName(std::string_view newVal) { model_->Name(newVal); }
LONG TableDefObject::attributes() { return model_->Attributes(); }
bool TableDefObject::updatable() { return model_->Updatable(); }
LONG TableDefObject::recordCount() { return model_->RecordCount(); }
com::ComPtr<IDispatch> TableDefObject::indexes(const VARIANT& Index) {
  return itemOrAll(com::make<IndexesObject>(model_, model_->Indexes()), Index);
}
com::ComPtr<::Field> TableDefObject::createField(const VARIANT& Name, const VARIANT& Type, const VARIANT& Size) {
  // A field created without a type is a text field, and a size left out is passed on as 0.
  auto type = static_cast<dao::DataTypeEnum>(optionalLong(Type, dao::dbText));
  return wrap<FieldObject>(model_->CreateField(optionalText(Name), type, optionalLong(Size, 0)));
}
com::ComPtr<::Index> TableDefObject::createIndex(const VARIANT& Name) {
  return wrap<IndexObject>(model_->CreateIndex(optionalText(Name)));
}
com::ComPtr<::Recordset> TableDefObject::openRecordset(const VARIANT& Type, const VARIANT& Options) {
  // Without a type a table definition opens as a table, whereas a query definition opens as a
  // dynaset.
  return wrap<RecordsetObject>(
      model_->OpenRecordset(static_cast<int>(optionalLong(Type, dao::dbOpenTable)), optionalLong(Options, 0)));
}

}  // namespace daoauto

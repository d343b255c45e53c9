/*
 * Carries out the automation members of a database by forwarding them to the engine's database in
 * model_. Optional VARIANT arguments become plain values first, with 0 or empty text for those
 * left out, and engine objects that come back are wrapped before the caller gets them.
 */
#include "DatabaseObject.h"

#include "QueryDefObject.h"
#include "RecordsetObject.h"
#include "SchemaObjects.h"

namespace daoauto {

// The collection object is made anew on each call, even when Index then picks a single item from
// it.
com::ComPtr<IDispatch> DatabaseObject::tableDefs(const VARIANT& Index) {
  return itemOrAll(com::make<TableDefsObject>(model_, model_->TableDefs()), Index);
}
com::Bstr DatabaseObject::name() { return model_->Name(); }
bool DatabaseObject::updatable() { return model_->Updatable(); }
LONG DatabaseObject::recordsAffected() { return model_->RecordsAffected(); }
com::ComPtr<IDispatch> DatabaseObject::queryDefs(const VARIANT& Index) {
  return itemOrAll(com::make<QueryDefsObject>(model_, model_->QueryDefs()), Index);
}
void DatabaseObject::execute(std::string_view Query, const VARIANT& Options) {
  model_->Execute(Query, optionalLong(Options, 0));
}
// Type, Options and LockEdit are converted before the engine is called, so a value that is no
// number throws and nothing is opened.
com::ComPtr<::Recordset> DatabaseObject::openRecordset(std::string_view Name, const VARIANT& Type,
                                                       const VARIANT& Options, const VARIANT& LockEdit) {
  return wrap<RecordsetObject>(model_->OpenRecordset(Name, static_cast<int>(optionalLong(Type, 0)),
                                                     optionalLong(Options, 0), optionalLong(LockEdit, 0)));
}
com::ComPtr<::QueryDef> DatabaseObject::createQueryDef(const VARIANT& Name, const VARIANT& SQLText) {
  return wrap<QueryDefObject>(model_->CreateQueryDef(optionalText(Name), optionalText(SQLText)));
}
com::ComPtr<::TableDef> DatabaseObject::createTableDef(const VARIANT& Name, const VARIANT& Attributes) {
  return wrap<TableDefObject>(model_->CreateTableDef(optionalText(Name), optionalLong(Attributes, 0)));
}
void DatabaseObject::close() { model_->Close(); }

}  // namespace daoauto

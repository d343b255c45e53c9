/*
 * Lets an automation client set up and run a query: parameters are filled in by name or ordinal,
 * then the query is executed or opened as a recordset. Calls go to the dao::QueryDef in model_,
 * and options left out become 0.
 */
#include "QueryDefObject.h"

#include "RecordsetObject.h"

namespace daoauto {

com::ComPtr<ParametersObject> QueryDefObject::allParameters() {
  // The collection refers to the query's own parameters, so model_ goes along as owner and keeps
  // the query alive for a client that holds only the collection.
  return com::make<ParametersObject>(model_, model_->Parameters());
}

com::ComPtr<IDispatch> QueryDefObject::parameters(const VARIANT& Index) { return itemOrAll(allParameters(), Index); }
void QueryDefObject::setParameters(const VARIANT& Index, const VARIANT& newVal) {
  allParameters()->find(Index)->Value(com::Variant(newVal));
}
com::Bstr QueryDefObject::name() { return model_->Name(); }
void QueryDefObject::setName(std::string_view newVal) { model_->Name(newVal); }
com::Bstr QueryDefObject::sql() { return model_->SQL(); }
void QueryDefObject::setSQL(std::string_view newVal) { model_->SQL(newVal); }
SHORT QueryDefObject::type() { return static_cast<SHORT>(model_->Type()); }
bool QueryDefObject::updatable() { return model_->Updatable(); }
LONG QueryDefObject::recordsAffected() { return model_->RecordsAffected(); }
void QueryDefObject::execute(const VARIANT& Options) { model_->Execute(optionalLong(Options, 0)); }
com::ComPtr<::Recordset> QueryDefObject::openRecordset(const VARIANT& Type, const VARIANT& Options) {
  return wrap<RecordsetObject>(
      model_->OpenRecordset(static_cast<int>(optionalLong(Type, dao::dbOpenDynaset)), optionalLong(Options, 0)));
}
void QueryDefObject::close() { model_->Close(); }

}  // namespace daoauto

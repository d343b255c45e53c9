#include "dao/Automation.h"

#include "DatabaseObject.h"
#include "RecordsetObject.h"

namespace dao {
com::ComPtr<::Database> automationOf(std::shared_ptr<Database> database) {
  return daoauto::wrap<daoauto::DatabaseObject>(std::move(database));
}
com::ComPtr<::Recordset> automationOf(std::shared_ptr<Recordset> recordset) {
  return daoauto::wrap<daoauto::RecordsetObject>(std::move(recordset));
}
std::shared_ptr<Database> databaseOf(IUnknown* value) { return daoauto::modelOrNull<daoauto::DatabaseObject>(value); }
std::shared_ptr<Recordset> recordsetOf(IUnknown* value) {
  return daoauto::modelOrNull<daoauto::RecordsetObject>(value);
}

}  // namespace dao

/*
 * Links engine objects to their automation wrappers: automationOf moves the shared pointer into a
 * new wrapper, and databaseOf and recordsetOf go back from an interface pointer to the engine
 * object, giving null when there is none of that kind behind it.
 */
#include "dao/Automation.h"

#include "DatabaseObject.h"
#include "EngineObject.h"
#include "RecordsetObject.h"

namespace dao {
com::ComPtr<::Database> automationOf(std::shared_ptr<Database> database) {
  return daoauto::wrap<daoauto::DatabaseObject>(std::move(database));
}
com::ComPtr<::Recordset> automationOf(std::shared_ptr<Recordset> recordset) {
  return daoauto::wrap<daoauto::RecordsetObject>(std::move(recordset));
}
com::ComPtr<::Workspace> automationOf(std::shared_ptr<Workspace> workspace) {
  return daoauto::wrap<daoauto::WorkspaceObject>(std::move(workspace));
}
std::shared_ptr<Database> databaseOf(IUnknown* value) { return daoauto::modelOrNull<daoauto::DatabaseObject>(value); }
std::shared_ptr<Recordset> recordsetOf(IUnknown* value) {
  return daoauto::modelOrNull<daoauto::RecordsetObject>(value);
}

}  // namespace dao

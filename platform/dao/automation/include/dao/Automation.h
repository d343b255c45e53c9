#pragma once
// The engine's objects as automation values: a workspace, database or recordset of this process handed
// to another component, and taken back from the automation value it receives.
#include <memory>

#include "dao/Database.h"
#include "dao/Workspace.h"
#include "interfaces/DAO.h"

namespace dao {

com::ComPtr<::Database> automationOf(std::shared_ptr<Database> database);
com::ComPtr<::Recordset> automationOf(std::shared_ptr<Recordset> recordset);
com::ComPtr<::Workspace> automationOf(std::shared_ptr<Workspace> workspace);

// The object behind an automation value of this process, or null for any other value.
std::shared_ptr<Database> databaseOf(IUnknown* value);
std::shared_ptr<Recordset> recordsetOf(IUnknown* value);

}  // namespace dao

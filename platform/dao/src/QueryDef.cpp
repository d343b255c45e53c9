/*
 * Represents a query by its SQL text, kept in memory or saved in the catalog. Running it, opening
 * it and asking its type each translate the current text through the database core, and the
 * parameter collection supplies the values. While stored_ is set, changes of name and SQL go to
 * the catalog too.
 */
#include "dao/QueryDef.h"

#include "DatabaseCore.h"
#include "Execution.h"
#include "PropertyBinding.h"

namespace dao {

QueryDef::QueryDef(std::shared_ptr<DatabaseCore> core, std::string name, std::string sql, bool stored)
    : core_(std::move(core)), name_(std::move(name)), sql_(std::move(sql)), stored_(stored) {
  parameters_.setNotFoundError(jetItemNotFound);
  properties_.setNotFoundError(jetPropertyNotFound);
  readParameters();
  if (stored_) bindProperties(properties_, core_, {"Queries", name_, ""});
}

// Builds the list anew, so values set on the earlier parameters are dropped. Positional ?
// arguments are left out.
void QueryDef::readParameters() {
  parameters_.clear();
  if (sql_.empty()) return;
  auto t = core_->translate(sql_);
  for (const ParameterInfo& p : t->parameters)
    if (p.positional < 0) parameters_.add(std::make_shared<Parameter>(p.name, p.type));
}

void QueryDef::Name(std::string_view name) {
  if (stored_) {
    core_->catalog().renameQuery(name_, name);
    name_ = std::string(name);
    // The binding holds a copy of the owner's name, so it must be made again under the new one.
    bindProperties(properties_, core_, {"Queries", name_, ""});
    return;
  }
  name_ = std::string(name);
}

void QueryDef::SQL(std::string_view sql) {
  // Translated first for its errors: if it throws, neither the catalog nor sql_ has changed.
  core_->translate(sql);
  if (stored_) core_->catalog().saveQuery(name_, sql);
  sql_ = std::string(sql);
  readParameters();
}

int QueryDef::Type() const {
  switch (core_->translate(sql_)->kind) {
    case ast::Statement::Kind::Select: return dbQSelect;
    case ast::Statement::Kind::Delete: return dbQDelete;
    case ast::Statement::Kind::Update: return dbQUpdate;
    case ast::Statement::Kind::Insert: return dbQAppend;
  }
  return dbQSelect;
}

void QueryDef::Execute(long) {
  auto t = core_->translate(sql_);
  recordsAffected_ = executeAction(*core_, *t, parameterValues(*t, &parameters_));
}

std::shared_ptr<Recordset> QueryDef::OpenRecordset(int type, long options) {
  if (type == dbOpenTable) throwJetError(jetInvalidOperation);
  auto t = core_->translate(sql_);
  std::vector<SqlValue> values = parameterValues(*t, &parameters_);
  return openRecordset(core_, std::move(t), std::move(values), type, options, name_);
}

std::shared_ptr<Property> QueryDef::CreateProperty(std::string name, DataTypeEnum type, com::Variant value) {
  return std::make_shared<Property>(std::move(name), type, std::move(value));
}

void QueryDef::store() {
  if (sql_.empty()) throwJetError(jetPropertyNotSet);
  core_->catalog().saveQuery(name_, sql_);
  // Set only after the save has returned, so a failed save leaves the query unstored.
  stored_ = true;
  bindProperties(properties_, core_, {"Queries", name_, ""});
}

void QueryDef::forget() {
  core_->catalog().dropQuery(name_);
  // The name and SQL stay in the object, and later changes to them no longer reach the catalog.
  stored_ = false;
}

}  // namespace dao

/*
 * Carries a translated statement to its result: parameterValues() collects the arguments, then
 * executeAction() runs anything but a SELECT, and openRecordset() puts a Cursor under a Recordset
 * for a SELECT.
 */
#include "Execution.h"

#include "Cursor.h"
#include "ValueConvert.h"
#include "dao/JetError.h"

namespace dao {

std::vector<SqlValue> parameterValues(const Translation& t, const Collection<Parameter>* parameters) {
  std::vector<SqlValue> values;
  long missing = 0;
  for (const ParameterInfo& p : t.parameters) {
    std::shared_ptr<Parameter> given = parameters ? parameters->find(p.name) : nullptr;
    if (!given || !given->isSet()) {
      // Counting goes on to the end so that the error reports the total: three parameters with one
      // set give 2. The null is only a filler, as the function throws before returning it.
      ++missing;
      values.push_back(SqlValue::null());
      continue;
    }
    // An undeclared parameter has no type to convert to, so its value is stored by its own.
    values.push_back(p.declared ? toStored(given->Value(), p.type) : toStoredAsIs(given->Value()));
  }
  if (missing > 0) throwJetError(jetTooFewParameters, {std::to_string(missing)});
  return values;
}

long executeAction(DatabaseCore& core, const Translation& t, const std::vector<SqlValue>& values) {
  if (t.kind == ast::Statement::Kind::Select) throwJetError(jetCannotExecuteSelect);
  return core.execute(t, values);
}

std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<DatabaseCore>& core,
                                         std::shared_ptr<const Translation> t, std::vector<SqlValue> values, int type,
                                         long options, std::string name) {
  if (t->kind != ast::Statement::Kind::Select) throwJetError(jetInvalidOperation);
  auto cursor = std::make_shared<Cursor>(core, std::move(t), std::move(values), type, options);
  return std::make_shared<Recordset>(std::move(cursor), std::move(name));
}

}  // namespace dao

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "DatabaseCore.h"
#include "dao/Collection.h"
#include "dao/Parameter.h"
#include "dao/Recordset.h"

namespace dao {

// The values of a translation's parameters, converted to their declared types; a
// parameter without a value is Jet's "too few parameters".
std::vector<SqlValue> parameterValues(const Translation& t, const Collection<Parameter>* parameters);

// Runs an action statement; returns the number of records it changed.
long executeAction(DatabaseCore& core, const Translation& t, const std::vector<SqlValue>& values);

std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<DatabaseCore>& core,
                                         std::shared_ptr<const Translation> t, std::vector<SqlValue> values, int type,
                                         long options, std::string name);

}  // namespace dao

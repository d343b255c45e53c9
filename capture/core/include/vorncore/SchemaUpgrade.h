#pragma once
// Brings the template database "VornTemplate.mdb" and a project database to the layout the
// program expects: display offset and scale, source energy, sensitivity exponent and
// cross-section fields; multi-recipe position tables; trimmed script names.
#include <string>

#include "dao/Database.h"
#include "vorncore/ProgramDatabase.h"

namespace vorncore {

// True when the project database opened and its upgrade ran; never throws. Each step that
// fails is skipped; both databases are closed on return.
bool UpgradeDatabases(ProgramDatabases& databases, const std::string& path);

// Stops at its first failure, which it passes on.
void UpgradePositionTables(dao::Database& db);

// Widens a text field shorter than `size`, its values kept, and sets its default value. The
// widening is one transaction: a failure leaves the field as it was.
void WidenTextField(dao::Database& db, const std::string& table, const std::string& field, long size,
                    const std::string& defaultValue);

void TrimNameFields(dao::Database& db);
std::string BuildTrimUpdateSql(const std::string& table, const std::string& field);

}  // namespace vorncore

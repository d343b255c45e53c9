#pragma once
// Statements on the documents of a project database. Names and keys reach them only as
// parameters.
#include <memory>
#include <string_view>

#include "dao/Database.h"

namespace serialize {

// The raw units of a project and experiment (names compared without case).
std::shared_ptr<dao::Recordset> OpenRawUnits(dao::Database& db, std::string_view prj, std::string_view exp);
// The reduced documents whose parent is a raw unit of the project and experiment; the
// document's key is the field at position 3.
std::shared_ptr<dao::Recordset> OpenReducedDocumentsOf(dao::Database& db, std::string_view prj, std::string_view exp);

// Removes a reduced document with its datasets, groups, peaks, constraints and the
// annotations of all of them.
void DeleteReducedDocument(dao::Database& db, long docId);

}  // namespace serialize

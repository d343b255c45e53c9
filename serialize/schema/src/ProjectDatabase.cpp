/*
 * Accepts a database that holds every table of kDocumentTables, and makes any other prove itself
 * by opening "tbldbdesc", whose absence surfaces as the exception of OpenRecordset; the path
 * overload closes its connection afterwards.
 */
#include "schema/ProjectDatabase.h"

#include <algorithm>

#include "dao/Recordset.h"
#include "dao/TableDef.h"

namespace serialize {

void RequireProjectDatabase(dao::Database& db) { db.OpenRecordset("tbldbdesc")->Close(); }

void RequireProjectDatabase(dao::DBEngine& engine, std::string_view path) {
  // Released on failure, the connection closes.
  auto db = engine.OpenDatabase(path, false, true);
  auto& tables = db->TableDefs();
  const bool older = std::all_of(kDocumentTables.begin(), kDocumentTables.end(),
                                 [&](const char* table) { return tables.find(table) != nullptr; });
  if (!older) RequireProjectDatabase(*db);
  db->Close();
}

}  // namespace serialize

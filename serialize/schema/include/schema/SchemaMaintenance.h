#pragma once
// The upgrade of older project databases to the current document tables and the repair of
// their contents: legacy spectra given documents, duplicate raw units merged.
#include <string>

#include "com/Variant.h"
#include "dao/Database.h"

namespace serialize {

// What the client is asked before a database older than the current schema is upgraded.
std::string updateQuestion(const dao::Database& db);

// How far UpdateDb goes: a database the client was asked about is repaired (obsolete spectra
// and the annotations of removed spectra deleted); otherwise nothing is deleted.
enum class Repair { AfterAsking, WithoutDeleting };

// The whole upgrade, in order: document-table fields, peak tables, legacy spectra attached
// to documents, the relations of the document tables.
void UpdateDb(dao::Database& db, Repair repair = Repair::AfterAsking);
// True when UpdateDb without deleting or EnsureCurrentDataVersion would change the database:
// an older version, a field, width or relation missing, or rows to repair. Reads only.
bool UpgradeNeeded(dao::Database& db);
// The same without the rows: an older version, a field, width or relation missing. It reads
// only the schema, so its cost does not grow with the rows.
bool SchemaUpgradeNeeded(dao::Database& db);
// The document-table fields and the spectrum-table fields; the version becomes at least 2.0.2.
void UpdateDocTables(dao::Database& db);
// "XpsLine" on both peak tables, wide enough for "Cu 2p3/2", filled once from the groups.
void UpdatePeakList(dao::Database& db);
// Deletes the rows of foreignTable without a parent in primaryTable. Each name must name a
// table of the database or a field of its table, else nothing is deleted.
void deleteOrphans(dao::Database& db, const std::string& primaryTable, const std::string& foreignTable,
                   const std::string& primaryField, const std::string& foreignField);
// Raw units of one project and experiment (names equal with letter case) become one; the
// names of the reduced documents under it are made distinct, the emptied units deleted.
void MergeDuplicateRawUnits(dao::Database& db);

// The header of a raw unit ("RawtblDoc" row).
struct RawUnit {
  long id = 0;
  std::string project{};
  std::string experiment{};
  com::Variant date{};
  long docType = 0;
};

// Adds the "RawtblDoc" row of a unit, with the database's name as its path; its DocID.
long addRawUnit(dao::Database& db, const RawUnit& unit, const com::Variant& comment);

std::string TrimFieldSql(const std::string& table, const std::string& field);
std::string XpsLineMoveSql(bool raw);

}  // namespace serialize

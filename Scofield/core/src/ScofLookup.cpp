/*
 * Holds the Scofield table in memory and answers lookups by row number, line name and binding
 * energy. A load empties the rows and the name index, fills the rows from the built-in table or a
 * database, and builds the index last. The index stores positions in the row list, so rows that
 * change without a rebuild would send name lookups to the wrong row.
 */
#include "xsectacore/ScofLookup.h"

#include <cmath>
#include <filesystem>

#include "xsectacore/LineName.h"
#include "xsectacore/ScBuiltinTable.h"
#include "com/ComError.h"
#include "com/Variant.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

namespace {

constexpr std::size_t kDatabaseRows = 850;
constexpr long kRowsPerFetch = 1000;
constexpr LONG kFields = 9;

// Field conversions of a database record; a NULL or unconvertible field keeps the fresh row's value.
template <class T, class Convert>
void take(const com::Variant& field, T& target, Convert convert) {
  if (field.isNull() || field.isEmpty()) return;
  try {
    target = convert(field);
  } catch (const com::ComError&) {}
}

}  // namespace

bool FileExists(const std::string& path) {
  // With an error code to write to, a failed status query gives false instead of throwing a
  // filesystem exception.
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

TScofLookup::TScofLookup() { LoadDefaults(); }

void TScofLookup::clear() {
  index_.clear();
  rows_.clear();
}

void TScofLookup::buildIndex() {
  // emplace does not replace an existing entry, so the index must be empty here; the loaders call
  // clear() first.
  for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].line, i);
}

void TScofLookup::LoadDefaults() {
  clear();
  rows_ = ScBuiltinTable();
  buildIndex();
}

void TScofLookup::LoadFromFile(const std::string& path) {
  // Emptied before the path is checked, so a wrong path leaves no rows rather than the previous
  // table.
  clear();
  rows_.reserve(kDatabaseRows);
  if (!FileExists(path)) com::fail("Scofield lookup: invalid path to scofield table: " + path);
  std::unique_ptr<dao::DBEngine> engine;
  try {
    engine = std::make_unique<dao::DBEngine>();
  } catch (const com::ComError& e) { throw com::ComError(e.hr(), "Failure creating DAO engine"); }
  auto database = engine->OpenDatabase(path);
  auto records = database->OpenRecordset("Select * from Scofield");
  // GetRows moves the cursor past the records it returns, which brings the loop to its end: 2500
  // records take three passes.
  while (!records->Eof()) {
    com::Variant block;
    try {
      block = records->GetRows(kRowsPerFetch);
    } catch (const com::ComError& e) {
      throw com::ComError(e.hr(), "Scofield Lookup: failure reading from database table");
    }
    appendRecords(block);
  }
  buildIndex();
}

void TScofLookup::appendRecords(const VARIANT& block) {
  if (!(block.vt & VT_ARRAY) || !block.parray) com::fail("Scofield Lookup: failure reading from database table");
  SAFEARRAY* records = block.parray;
  if (SafeArrayGetDim(records) != 2) com::fail("Scofield Lookup: failure reading from database table");
  LONG fieldLow = 0, fieldHigh = 0, first = 0, last = 0;
  COM_CHECK(SafeArrayGetLBound(records, 1, &fieldLow));
  COM_CHECK(SafeArrayGetUBound(records, 1, &fieldHigh));
  COM_CHECK(SafeArrayGetLBound(records, 2, &first));
  COM_CHECK(SafeArrayGetUBound(records, 2, &last));
  // Fields are taken by position, not by name. Columns after the ninth are ignored, while fewer
  // than nine refuse the block.
  if (fieldHigh - fieldLow + 1 < kFields) com::fail("Scofield Lookup: failure reading from database table");
  for (LONG record = first; record <= last; ++record) {
    com::Variant fields[kFields];
    for (LONG f = 0; f < kFields; ++f) {
      LONG at[2] = {fieldLow + f, record};
      COM_CHECK(SafeArrayGetElement(records, at, &fields[f]));
    }
    ScEntry row;
    // Names get the same spelling here as in FindLine; without this a row stored as "au 4f7" could
    // not be found.
    take(fields[0], row.line, [](const com::Variant& v) { return NormalizeLineName(v.toString()); });
    take(fields[1], row.atomic, [](const com::Variant& v) { return static_cast<int>(v.toLong()); });
    take(fields[2], row.energy, [](const com::Variant& v) { return v.toDouble(); });
    take(fields[3], row.crossSection, [](const com::Variant& v) { return v.toDouble(); });
    take(fields[4], row.lbe, [](const com::Variant& v) { return v.toDouble(); });
    take(fields[5], row.ube, [](const com::Variant& v) { return v.toDouble(); });
    take(fields[6], row.symbol, [](const com::Variant& v) { return v.toString(); });
    take(fields[7], row.element, [](const com::Variant& v) { return v.toString(); });
    take(fields[8], row.principal, [](const com::Variant& v) { return v.toBool() ? 1 : 0; });
    // Taken before the push, the size is the row's own position and runs on across blocks: the
    // first record after a block of 1000 gets 1000.
    row.index = static_cast<int>(rows_.size());
    rows_.push_back(std::move(row));
  }
}

const ScEntry& TScofLookup::EntryAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
    com::fail("Scofield Lookup: row " + std::to_string(row) + " is outside the table of " +
              std::to_string(rows_.size()) + " rows");
  return rows_[static_cast<std::size_t>(row)];
}

// The caller's name is rewritten to the table's spelling only on a match, so an error text can
// still quote what was asked. The pointer leads into the rows and is invalid after the next load.
const ScEntry* TScofLookup::FindLine(std::string& name) const {
  std::string normal = NormalizeLineName(name);
  auto found = index_.find(normal);
  if (found == index_.end()) return nullptr;
  name = std::move(normal);
  return &rows_[found->second];
}

TScEntries TScofLookup::EntriesByBE(double energy, bool principalOnly) const {
  TScEntries result;
  if (std::isnan(energy)) return result;
  for (const ScEntry& row : rows_)
    if (row.lbe <= energy && energy <= row.ube && (!principalOnly || row.principal == 1)) result.push_back(row);
  return result;
}

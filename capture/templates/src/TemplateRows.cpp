/*
 * Holds the database side of the template editors: looking names up, filling a new row, and
 * marking one row as default. Names reach the queries as parameters, so quotes in a name cannot
 * change the query. Functions that walk a whole set do so on a clone, which leaves the editor's
 * current row where it is.
 */
#include "TemplateRows.h"

#include <cmath>

#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "vb/Dates.h"

namespace vorntemplates::rows {

std::string text(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? std::string() : value.toString();
}

bool isTrue(const com::Variant& value) { return !value.isNull() && !value.isEmpty() && value.toBool(); }

// The whole part of a date value is the day, so floor drops the time: 45000.75 becomes 45000.
com::Variant today() { return com::Variant::fromDate(std::floor(vb::Now())); }

std::shared_ptr<dao::Recordset> templateSet(dao::Database& db, const std::string& type) {
  auto query = db.QueryDefs("qrytemplateSet");
  query->Parameters("tparm")->Value(com::Variant(type));
  return query->OpenRecordset();
}

bool nameUsed(dao::Database& db, const std::string& name) {
  // A query definition with an empty name is temporary and is not saved in the database.
  auto query = db.CreateQueryDef(
      "", "PARAMETERS pname Text(255); SELECT Count(*) AS Named FROM qrytemplatesetAll WHERE templateName = [pname]");
  query->Parameters("pname")->Value(com::Variant(name));
  return (*query->OpenRecordset(dao::dbOpenSnapshot))["Named"].Value().toLong() > 0;
}

// Callers pass 0 as the id when no row is to be left out of the search.
bool nameUsedElsewhere(dao::Database& db, const std::string& type, const std::string& name, long id) {
  auto set = templateSet(db, type);
  if (set->RecordCount() == 0) return false;
  set->FindFirst("[templateName] = ? AND [ID] <> ?", {com::Variant(name), com::Variant(id)});
  return !set->NoMatch();
}

long scriptRowsNaming(dao::Database& db, const std::string& name) {
  auto query = db.QueryDefs("qryTemplateInUse");
  query->Parameters("fparm")->Value(com::Variant(name));
  auto count = query->OpenRecordset(dao::dbOpenSnapshot);
  // No row at all means that no script names the template, so it counts as 0.
  return count->Eof() ? 0 : (*count)["CountOfFuncName"].Value().toLong();
}

// The caller must have called AddNew and must store the row afterwards. Options count from 0 and
// fields from 1, so options[0] fills o1 and ov1. An empty name leaves templateName unset.
void writeNewTemplate(dao::Recordset& row, const EditorKind& kind, const std::string& name) {
  row["TemplateType"] = com::Variant(kind.type);
  if (!name.empty()) row["templateName"] = com::Variant(name);
  for (std::size_t i = 0; i < kind.options.size(); ++i) {
    row["o" + std::to_string(i + 1)] = com::Variant(kind.options[i].caption);
    row["ov" + std::to_string(i + 1)] = kind.options[i].value;
  }
  for (int i = 1; i <= kind.fixedFlags; ++i) row["s" + std::to_string(i)] = com::Variant(true);
  row["CreateDate"] = today();
}

void makeOnlyDefault(const dao::Recordset& set) {
  // Rows are matched by position, which works because the clone has the same rows in the same
  // order.
  const long current = set.AbsolutePosition();
  auto copy = set.Clone();
  for (copy->MoveFirst(); !copy->Eof(); copy->MoveNext()) {
    copy->Edit();
    (*copy)["default"] = com::Variant(copy->AbsolutePosition() == current);
    copy->Update();
  }
}

std::string nameList(const dao::Recordset& set) {
  std::string list;
  auto copy = set.Clone();
  // MoveFirst fails on an empty set, so that case returns first.
  if (copy->RecordCount() == 0) return list;
  for (copy->MoveFirst(); !copy->Eof(); copy->MoveNext()) list += text((*copy)["templateName"].Value()) + "\t";
  return list;
}

}  // namespace vorntemplates::rows

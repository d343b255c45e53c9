/*
 * Copies script rows between recordsets by field name, so the two sides may hold their fields in
 * different orders. copyLines adds and updates a row for each line, while copyFields and
 * writeDataSet only fill a row that the caller has already begun and must update itself. The
 * remaining functions open what is copied and read single text fields.
 */
#include "ScriptRows.h"

#include <stdexcept>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Workspace.h"
#include "ui/NoCase.h"

namespace vornscript::rows {

// OfEachRead walks the source fields, the other two walk the target's. With A and B in the source
// and A and C in the target, OfEachRead fails at B, OfEachWritten fails at C, and Optional copies
// A alone.
void copyFields(dao::Recordset& from, dao::Recordset& to, Partner partner) {
  const bool byRead = partner == Partner::OfEachRead;
  auto& walked = byRead ? from.Fields() : to.Fields();
  auto& other = byRead ? to.Fields() : from.Fields();
  for (long i = 0; i < walked.Count(); ++i) {
    const std::string name = walked.Item(i)->Name();
    // The new row keeps its own ID instead of taking over the source's.
    if (ui::equalNoCase(name, "ID")) continue;
    const auto partnerField = other.find(name);
    if (!partnerField) {
      if (partner == Partner::Optional) continue;
      throw std::runtime_error("No field " + name + " to copy " + (byRead ? "into" : "from"));
    }
    if (byRead)
      partnerField->Value(walked.Item(i)->Value());
    else
      walked.Item(i)->Value(partnerField->Value());
  }
}

void copyLines(dao::Recordset& lines, dao::Recordset& to, long headId, Partner partner) {
  // Starts at the current row of lines, not at the first.
  for (; !lines.Eof(); lines.MoveNext()) {
    to.AddNew();
    copyFields(lines, to, partner);
    // Set after copyFields, because the copied value still names the old head.
    to["experimentlink"] = com::Variant(headId);
    to.Update();
  }
}

std::shared_ptr<dao::Recordset> openByNames(dao::Database& db, const char* query, const std::string& project,
                                            const std::string& experiment) {
  auto def = db.QueryDefs(query);
  def->Parameters("pparm")->Value(com::Variant(project));
  def->Parameters("eparm")->Value(com::Variant(experiment));
  return def->OpenRecordset();
}

std::shared_ptr<dao::Database> openForWriting(const std::string& path) {
  dao::Workspace workspace("Scripts", "admin");
  return workspace.OpenDatabase(path);
}

void writeDataSet(dao::Recordset& row, const DataSet& dataSet) {
  row["cproject name"] = com::Variant(dataSet.project);
  row["cexperiment name"] = com::Variant(dataSet.experiment);
  row["ccomment"] = com::Variant(dataSet.description);
}

std::string textOf(dao::Recordset& row, const char* field) {
  const auto value = row[field].Value();
  return value.isNull() ? std::string() : value.toString();
}

std::string requiredText(dao::Recordset& row, const char* field) {
  const auto value = row[field].Value();
  if (value.isNull()) throw std::runtime_error(std::string("The working copy has no ") + field);
  return value.toString();
}

}  // namespace vornscript::rows

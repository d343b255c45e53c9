#include "vorncore/RecipeCopy.h"

#include <map>
#include <vector>

#include "dao/Field.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "ui/NoCase.h"
#include "vorncore/BoundQuery.h"

namespace vorncore {
namespace {

bool hasField(dao::Recordset& rows, const std::string& name) {
  for (long i = 0; i < rows.Fields().Count(); ++i)
    if (ui::equalNoCase(rows[i].Name(), name)) return true;
  return false;
}

using Replaced = std::vector<std::pair<const char*, com::Variant>>;

// The source row's fields into the target's new row by name, except the counter `numbered`,
// which the target sets, and those `replaced` by other values.
void copyFields(dao::Recordset& from, dao::Recordset& to, const char* numbered, const Replaced& replaced) {
  for (long i = 0; i < from.Fields().Count(); ++i) {
    const std::string& name = from[i].Name();
    if (ui::equalNoCase(name, numbered) || !hasField(to, name)) continue;
    com::Variant value = from[i].Value();
    for (const auto& [field, replacement] : replaced)
      if (ui::equalNoCase(name, field)) value = replacement;
    to[name] = value;
  }
}

// The rows of `table` whose `field` holds `value`, added to the target's table with their fields.
void copyRows(dao::Database& source, dao::Database& target, const char* table, const char* field,
              const std::string& value) {
  auto rows = boundQuery(source,
                         std::string("PARAMETERS p1 Text(255); SELECT * FROM ") + table + " WHERE " + field +
                             " = p1 ORDER BY ID",
                         {com::Variant(value)})
                  ->OpenRecordset();
  if (rows->Eof()) return;
  auto copies = target.OpenRecordset(table, dao::dbOpenDynaset);
  for (; !rows->Eof(); rows->MoveNext()) {
    copies->AddNew();
    copyFields(*rows, *copies, "ID", {});
    copies->Update();
  }
}

// A template the target lacks (names compare without case), with the depth-profile regions or the
// positions kept under its name.
void copyTemplate(dao::Database& source, dao::Database& target, const std::string& name) {
  const std::string named = "PARAMETERS p1 Text(255); SELECT ID FROM tblTemplate WHERE templateName = p1";
  if (!boundQuery(target, named, {com::Variant(name)})->OpenRecordset()->Eof()) return;
  copyRows(source, target, "tblTemplate", "templateName", name);
  copyRows(source, target, "tblDepthProfile", "TableName", name);
  copyRows(source, target, "tblPositionTabls", "TableName", name);
}

}  // namespace

std::optional<com::Variant> CopyRecipe(dao::Database& source, dao::Database& target, const com::Variant& sourceId,
                                       const std::optional<com::Variant>& category) {
  auto recipe = boundQuery(source, "PARAMETERS p1 Long; SELECT * FROM qrytblExperiment WHERE ID = p1", {sourceId})
                    ->OpenRecordset();
  if (recipe->Eof()) return std::nullopt;
  auto lines =
      boundQuery(source, "PARAMETERS p1 Long; SELECT * FROM qrytblExpList WHERE ExperimentLink = p1", {sourceId})
          ->OpenRecordset();
  com::Variant copyId;
  dao::inTransaction(target, [&] {
    auto recipes = target.OpenRecordset("qrytblExperiment", dao::dbOpenDynaset);
    recipes->AddNew();
    copyFields(*recipe, *recipes, "ID", category ? Replaced{{"project name", *category}} : Replaced{});
    copyId = (*recipes)["ID"].Value();
    recipes->Update();
    auto copies = target.OpenRecordset("qrytblExpList", dao::dbOpenDynaset);
    std::map<std::string, std::string> templates;  // by the name in lower case
    for (; !lines->Eof(); lines->MoveNext()) {
      copies->AddNew();
      copyFields(*lines, *copies, "id", {{"ExperimentLink", copyId}});
      copies->Update();
      const com::Variant name = (*lines)["funcName"].Value();
      if (!name.isNull() && !name.isEmpty()) templates.emplace(ui::lowerCase(name.toString()), name.toString());
    }
    for (const auto& [key, name] : templates) copyTemplate(source, target, name);
  });
  return copyId;
}

}  // namespace vorncore

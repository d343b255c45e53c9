/*
 * Copies one recipe and its lines from one database to another, or within the same one. Both
 * source queries are opened first; the new recipe row and the line rows linked to it are then
 * written in a single transaction on the target. The caller gets the new ID, or nothing if the
 * source has no such recipe.
 */
#include "vorncore/RecipeCopy.h"

#include <vector>

#include "dao/Field.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "ui/NoCase.h"
#include "vorncore/BoundQuery.h"

namespace vorncore {
namespace {

// Names are compared without regard to case, as the database engine itself does.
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
    // Fields unknown to the target are dropped, so the two tables need not have the same columns.
    if (ui::equalNoCase(name, numbered) || !hasField(to, name)) continue;
    com::Variant value = from[i].Value();
    for (const auto& [field, replacement] : replaced)
      if (ui::equalNoCase(name, field)) value = replacement;
    to[name] = value;
  }
}

}  // namespace

std::optional<com::Variant> CopyRecipe(dao::Database& source, dao::Database& target, const com::Variant& sourceId,
                                       const std::optional<com::Variant>& category) {
  auto recipe = boundQuery(source, "PARAMETERS p1 Long; SELECT * FROM qrytblExperiment WHERE ID = p1", {sourceId})
                    ->OpenRecordset();
  // Leaves before the target is touched.
  if (recipe->Eof()) return std::nullopt;
  auto lines =
      boundQuery(source, "PARAMETERS p1 Long; SELECT * FROM qrytblExpList WHERE ExperimentLink = p1", {sourceId})
          ->OpenRecordset();
  com::Variant copyId;
  dao::inTransaction(target, [&] {
    auto recipes = target.OpenRecordset("qrytblExperiment", dao::dbOpenDynaset);
    recipes->AddNew();
    copyFields(*recipe, *recipes, "ID", category ? Replaced{{"project name", *category}} : Replaced{});
    // The engine assigns the counter at AddNew, and it has to be read before Update, after which
    // the new row is no longer the current one.
    copyId = (*recipes)["ID"].Value();
    recipes->Update();
    auto copies = target.OpenRecordset("qrytblExpList", dao::dbOpenDynaset);
    for (; !lines->Eof(); lines->MoveNext()) {
      copies->AddNew();
      // Each line is tied to the copy's ID instead of the source recipe's.
      copyFields(*lines, *copies, "id", {{"ExperimentLink", copyId}});
      copies->Update();
    }
  });
  return copyId;
}

}  // namespace vorncore

/*
 * Helper steps for dialogs that take a recipe from a database: choose the file, load the browser,
 * turn its selected node into a RecipeRow and put that into text boxes. pickedRecipe itself tells
 * the operator about a missing selection, a failed query or a vanished row, so a caller that gets
 * no value need only stop.
 */
#include "RecipeRows.h"

#include "com/ComError.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/TextBox.h"
#include "vorndialogs/frmrecipebrowse.h"

namespace vorndialogs {

std::string errorText(const std::exception& e) {
  if (const auto* com = dynamic_cast<const com::ComError*>(&e)) return com->description();
  return e.what();
}

bool chooseDatabase(ui::TextBox& box, bool mustExist) {
  ui::FileRequest request;
  request.filter = "Databases (*.mdb)|*.mdb";
  request.fileName = "*.mdb";
  request.mustExist = mustExist;
  const auto path = ui::dialogs().openFile(request);
  if (path) box.setText(QString::fromStdString(*path));
  return path.has_value();
}

void showRecipe(const RecipeRow& recipe, ui::TextBox& category, ui::TextBox& name, ui::TextBox& description) {
  category.setText(QString::fromStdString(recipe.category));
  name.setText(QString::fromStdString(recipe.name));
  description.setText(QString::fromStdString(recipe.description));
}

frmrecipebrowse& loadBrowser() {
  // The cast gives null for a form that is not loaded, so one test covers that and a form of
  // another type.
  if (auto* loaded = dynamic_cast<frmrecipebrowse*>(ui::forms().find("frmrecipebrowse"))) return *loaded;
  return *new frmrecipebrowse;
}

std::optional<RecipeRow> pickedRecipe(frmrecipebrowse& browser,
                                      const std::function<std::shared_ptr<dao::Database>()>& open) {
  QTreeWidgetItem* node = browser.TreeView1->currentItem();
  if (!node) {
    ui::msgBox("You must select and item from the list before using this function.", ui::vbOKOnly);
    return std::nullopt;
  }
  // Called only once a node is known to be selected, so no database is opened for nothing.
  auto db = open();
  if (!db) return std::nullopt;
  std::shared_ptr<dao::Recordset> row;
  try {
    auto query = db->CreateQueryDef("", "PARAMETERS idparm Long; SELECT * FROM qrytblexperiment WHERE ID = [idparm]");
    bool number = false;
    const long id = ui::KeyedTree::tag(node).toLong(&number);
    // A tag that is not a number becomes 0; when no row has that ID, the operator is told that the
    // record no longer exists.
    query->Parameters("idparm")->Value(com::Variant(number ? id : 0L));
    row = query->OpenRecordset();
  } catch (const std::exception&) {
    ui::msgBox("Could not open the recipe table.", ui::vbOKOnly);
    return std::nullopt;
  }
  if (row->Eof()) {
    ui::msgBox("The record no longer exist in the recipe table", ui::vbOKOnly);
    return std::nullopt;
  }
  // A null field becomes an empty string. The fields are read outside the try block, so an error
  // there goes to the caller.
  auto text = [&](const char* field) {
    const auto value = (*row)[field].Value();
    return value.isNull() ? std::string() : value.toString();
  };
  return RecipeRow{text("project name"), text("experiment name"), text("experiment desc")};
}

}  // namespace vorndialogs

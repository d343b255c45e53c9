/*
 * Lets the operator pick a source database, shows its recipes as a tree of categories, and copies
 * the marked ones into the target database. formLoad chooses and opens the source, which fillList
 * reads for the tree and copy reads again later, so source_ must stay open until the copying is
 * done. copyRecipe hands each recipe over by the row ID kept in its node's tag. After the last
 * copy, or the first that fails, the target is told to reload and the window unloads.
 */
#include "vorndialogs/ImportDlg.h"

#include <filesystem>

#include "com/ComError.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/BusyCursor.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vorncore/RecipeCopy.h"

namespace vorndialogs {
namespace {

// Doubles as the proposed file name and as the result of a cancelled dialog, so formLoad turns
// both down with one comparison.
constexpr const char* kAllDatabases = "*.mdb";

QString text(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? QString() : QString::fromStdString(value.toString());
}

}  // namespace

ImportDlg::ImportDlg(ImportTarget target) : ImportForm("ImportDlg", "Get Category/Recipe"), target_(std::move(target)) {
  connect(CopyBtn, &QPushButton::clicked, this, ui::guarded([this] { copy(); }));
}

void ImportDlg::formLoad() {
  for (;;) {
    ui::FileRequest request{.title = "Open", .filter = "*.mdb|*.mdb"};
    request.fileName = kAllDatabases;
    const std::string name = ui::dialogs().openFile(request).value_or(kAllDatabases);
    if (name.empty()) {
      ui::msgBox("No file selected.  Get operation aborted.");
      break;
    }
    if (ui::equalNoCase(name, kAllDatabases) || !std::filesystem::is_regular_file(name)) {
      ui::msgBox("Invalid file name.  Get operation aborted.");
      break;
    }
    // Only a database that cannot be opened offers another round; a missing or invalid file name
    // ends the loop and unloads the window.
    if ((source_ = openDatabase(name))) {
      sourcePath_ = name;
      fillList();
      return;
    }
    if (ui::msgBox("The database you have selected can not be opened.  Either it is not a valid database or you may "
                   "not have permission to use it.  Would you like to try another?",
                   ui::vbYesNo | ui::vbExclamation) != ui::vbYes)
      break;
  }
  unload();
}

// One category node for each run of rows of one category (without regard to case), a recipe
// node for each row that names a recipe.
void ImportDlg::fillList() {
  ui::BusyCursor busy;
  TreeView1->clearNodes();
  try {
    auto rows = source_->OpenRecordset("qryprojects", dao::dbOpenSnapshot);
    QString categoryKey;
    std::string category;
    for (; !rows->Eof(); rows->MoveNext()) {
      const com::Variant project = (*rows)["project name"].Value();
      const std::string name = text(project).toStdString();
      // The key is empty only before the first row, so a first row with a null category still gets
      // a node, under the key "P". Rows are compared with the run before them, so the grouping
      // follows the query's row order.
      if (categoryKey.isEmpty() || !ui::equalNoCase(name, category)) {
        category = name;
        categoryKey = "P" + text(project);
        TreeView1->addNode({}, categoryKey, "(-)" + text(project));
      }
      const com::Variant recipe = (*rows)["experiment name"].Value();
      if (recipe.isNull()) continue;
      const QString id = text((*rows)["ID"].Value());
      TreeView1->addNode(categoryKey, "E" + id, "(-)" + text(recipe), id);
    }
  } catch (const std::exception& failure) {
    const auto* error = dynamic_cast<const com::ComError*>(&failure);
    ui::msgBox("An error occured while trying to access project database: " + sourcePath_ + ".  The error was '" +
               (error ? error->description() : std::string(failure.what())) + "'.");
  }
}

// Marked recipes of a marked category keep their category (all of them when none is marked);
// marked recipes of an unmarked category go to the category selected in the main window.
void ImportDlg::copy() {
  // Turned false by the first failed copy, which ends both loops; nothing here undoes the recipes
  // copied before it.
  bool copied = true;
  for (int c = 0; c < TreeView1->topLevelItemCount() && copied; ++c) {
    QTreeWidgetItem* category = TreeView1->topLevelItem(c);
    std::optional<com::Variant> into;
    if (marked(category)) {
      bool any = false;
      for (int r = 0; r < category->childCount(); ++r) any = any || marked(category->child(r));
      if (!any)
        for (int r = 0; r < category->childCount(); ++r) setMarked(category->child(r), true);
    } else {
      // Asked for each unmarked category; with nothing selected in the main window, its marked
      // recipes have no destination and are skipped.
      const std::string selected = target_.selectedCategory();
      if (selected.empty()) continue;
      into = com::Variant(selected);
    }
    for (int r = 0; r < category->childCount() && copied; ++r) {
      QTreeWidgetItem* recipe = category->child(r);
      if (!marked(recipe)) continue;
      setMarked(recipe, false);
      copied = copyRecipe(recipe, into);
    }
  }
  target_.reload();
  unload();
}

bool ImportDlg::copyRecipe(QTreeWidgetItem* node, const std::optional<com::Variant>& category) {
  try {
    vorncore::CopyRecipe(*source_, *target_.database,
                         com::Variant(static_cast<LONG>(ui::KeyedTree::tag(node).toLong())), category);
    return true;
  } catch (const std::exception& failure) {
    ui::msgBox("The recipe '" + label(node) + "' could not be copied.  The error was '" + failure.what() + "'.");
    return false;
  }
}

}  // namespace vorndialogs

/*
 * Creates, imports and saves recipes, and loads the quick-spectrum recipe into the working copies.
 * New recipes are written straight to the project database and the tree is refilled; the save
 * commands work on the copy whose tab is selected. Both of them end in refreshSameRecipe(), which
 * brings the Normal copy up to date when Last Run was saved and both stand for the same recipe.
 * The commands that need an open project stop before they change anything if there is none.
 */
#include "RecipeCommands.h"

#include "IgnoringErrors.h"
#include "MoldedMain.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Strings.h"
#include "vorncore/BoundQuery.h"
#include "ui/Forms.h"
#include "vorndialogs/ImportDlg.h"
#include "vorndialogs/frmNewRecipe.h"
#include "vornscript/WorkingCopies.h"

namespace vorncap {
namespace {

constexpr const char* kLastRun = "Last Run";

// The category node selected in the main window's tree, or the category of the selected recipe.
std::string selectedCategory(const MoldedMain& window) {
  const QTreeWidgetItem* node = window.TreeView1_->currentItem();
  if (node && ui::KeyedTree::key(node).startsWith('E')) node = node->parent();
  // Without a selection the answer is an empty string.
  return node ? node->text(0).toStdString() : std::string();
}

}  // namespace

void RecipeCommands::Newrecipe() {
  if (!projectOpen()) return;
  vorndialogs::frmNewRecipe dialog;
  dialog.CurrentProjectDbPath = parts_.databases.CurrentProjectDbPath;
  dialog.show(true, &parts_.window);
  if (dialog.result() == "0") return;
  const std::string category = dialog.txtCategName->text().toStdString();
  const std::string recipe = dialog.txtRecipeName->text().toStdString();
  const std::string description = dialog.txtRecipeDesc->text().toStdString();
  // Trimming serves only this test, which refuses names made of blanks; accepted names are stored
  // as typed.
  if (vb::Trim(category).empty() || vb::Trim(recipe).empty()) {
    ui::msgBox("You must enter a category and a recipe name.  Action aborted!");
    return;
  }
  auto& db = *parts_.databases.CurrentProjectDb;
  // Only the pair of category and recipe has to be new, so the same recipe name may exist in
  // another category.
  if (!vorncore::boundQuery(db,
                            "PARAMETERS p1 Text, p2 Text; SELECT ID FROM tblExperiment "
                            "WHERE [project name] = p1 AND [experiment name] = p2",
                            {com::Variant(category), com::Variant(recipe)})
           ->OpenRecordset()
           ->Eof()) {
    ui::msgBox("This recipe name is already in use.  Please choose another.");
    return;
  }
  auto rows = db.OpenRecordset("tblexperiment", dao::dbOpenDynaset);
  rows->AddNew();
  (*rows)["project name"] = com::Variant(category);
  (*rows)["experiment name"] = com::Variant(recipe);
  (*rows)["experiment desc"] = com::Variant(description);
  // DAO holds the new row in a buffer until Update; without this call it would be lost.
  rows->Update();
  parts_.window.FillList();
}

// The import window stays open until the operator closes it; errors while showing it pass.
void RecipeCommands::GetRemote() {
  if (!projectOpen()) return;
  MoldedMain& window = parts_.window;
  auto& databases = parts_.databases;
  ignoringErrors([&] {
    // The window is modeless and outlives this call, so the main window and the databases it
    // refers to must outlive it in turn. The database is taken when the window is created, but the
    // path and the selected category are read when the callbacks run.
    ui::forms().define("ImportDlg", [&window, &databases] {
      return new vorndialogs::ImportDlg({databases.CurrentProjectDb, [&window] { return selectedCategory(window); },
                                         [&window, &databases] {
                                           window.LoadProject(databases.CurrentProjectDbPath);
                                           window.FillList();
                                         }});
    });
    ui::Form& dialog = ui::forms().load("ImportDlg");
    // The form may have been unloaded again while loading, so the reference is used only if it is
    // still there.
    if (ui::isFormLoaded("ImportDlg")) dialog.show(false, &window);
  });
}

void RecipeCommands::save() {
  const std::string kind = shownKind();
  if (kind == "Quick") {
    ui::msgBox("You may not save a quick recipe.  Use Save AS function to save this script.");
    return;
  }
  parts_.script.savelastScript(kind);
  refreshSameRecipe(kind);
}

void RecipeCommands::saveas() {
  const std::string kind = shownKind();
  parts_.script.SaveSciptTypeAs(kind);
  refreshSameRecipe(kind);
}

void RecipeCommands::mnuAQuick() {
  if (RefusedDuringRun(parts_.window)) return;
  const auto& databases = parts_.databases;
  // Tested before the document is saved or a script loaded, so a failure here leaves both
  // untouched.
  if (!databases.CurrentProjectDb) throw std::runtime_error("No project database is open");
  const auto doc = parts_.viewer.cdoc();
  if (doc && com::getProperty(doc.get(), "IsDirty").toBool()) parts_.viewer.saveCDocInPlace();
  auto& script = parts_.script;
  script.LoadScript(vorncore::programFile("aquick.mdb"), "a quickie", "Quick spectrum", true,
                    databases.CurrentProjectDbPath);
  script.MarkLastScriptDirty();
  // The old document is closed before the new one is made; its changes were saved in place above.
  parts_.documents.closeDoc();
  parts_.documents.newDoc(databases.CurrentProjectDbPath, "A Quickie", "A Temp", "Temporary Experiment");
}

bool RecipeCommands::projectOpen() const {
  if (parts_.window.ProjectsDB()) return true;
  ui::msgBox("You must open a project database before using this function.");
  return false;
}

std::string RecipeCommands::shownKind() const {
  return vornscript::copyTypeName(vornscript::copyTypeOfTab(parts_.window.ScriptTab()));
}

void RecipeCommands::refreshSameRecipe(const std::string& kind) {
  if (kind != kLastRun) return;
  auto& script = parts_.script;
  std::string runPath, runCategory, runRecipe, normalPath, normalCategory, normalRecipe, saved;
  script.GetLastRunScripDetails(runPath, runCategory, runRecipe, saved);
  script.GetNormalScripDetails(normalPath, normalCategory, normalRecipe, saved);
  // Path, category and recipe must all agree, ignoring letter case: "C:\A.mdb" and "c:\a.MDB"
  // count as one database.
  if (ui::equalNoCase(runPath, normalPath) && ui::equalNoCase(runCategory, normalCategory) &&
      ui::equalNoCase(runRecipe, normalRecipe))
    script.RefreshType("Normal");
}

}  // namespace vorncap

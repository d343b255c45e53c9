/*
 * Asks what to do about a changed recipe: go back, save, or discard the changes. The answer is
 * left in UserResponse and the form is hidden. saveAsLayout() turns the same form into a save-as
 * form by revealing the recipe fields and taking away the discard choice. In that layout the user
 * can open the recipe browser on the database named in ProjectTxt and have the pasted recipe
 * copied into the boxes.
 */
#include "vorndialogs/frmSaveRecipe.h"

#include <QCoreApplication>
#include <filesystem>

#include "Controls.h"
#include "RecipeRows.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vorndialogs/frmrecipebrowse.h"

namespace vorndialogs {
namespace {

// The length is tested first because size() - 3 is unsigned: for a two-letter path it would wrap
// to a huge position and substr() would throw. "recipes.mdb" passes whatever its letter case,
// provided the file exists.
bool namesDatabase(const std::string& path) {
  return path.size() >= 3 && ui::equalNoCase(path.substr(path.size() - 3), "MDB") &&
         std::filesystem::is_regular_file(path);
}

}  // namespace

frmSaveRecipe::frmSaveRecipe() : ui::Form("frmSaveRecipe") {
  using namespace controls;
  setWindowTitle("The recipe defined below has changed");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  resize(9000, 1900);
  AbortBtn = button(this, "AbortBtn", "&Cancel", {8, 8, 90, 28});
  Label5 = label(this, "Label5", "Will cancel this operation and return you to the previous screen without saving.",
                 {106, 8, 490, 28});
  OverWriteBtn = button(this, "OverWriteBtn", "&Save", {8, 44, 90, 28});
  Label6 =
      label(this, "Label6", "Will save your changes and continue with the requested operation.", {106, 44, 490, 28});
  ContinueBtn = button(this, "ContinueBtn", "&Continue", {8, 80, 90, 28});
  Contlbl = label(this, "Contlbl", "Will discard your changes and continue with the requested operation.",
                  {106, 80, 490, 28});
  PDBLabel = label(this, "PDBLabel", "Project Database:", {8, 120, 130, 20});
  ProjectTxt = textBox(this, "ProjectTxt", {140, 118, 290, 22});
  BrowseBtn = button(this, "BrowseBtn", "...", {436, 117, 28, 24});
  CLabel = label(this, "CLabel", "Category:", {8, 150, 130, 20});
  CategoryTxt = textBox(this, "CategoryTxt", {140, 148, 290, 22});
  FindRecipeBtn = button(this, "FindRecipeBtn", "...", {436, 147, 28, 24});
  Recipelbl = label(this, "Recipelbl", "Recipe:", {8, 180, 130, 20});
  RecipeTxt = textBox(this, "RecipeTxt", {140, 178, 290, 22});
  recdesclbl = label(this, "recdesclbl", "Recipe Description:", {8, 210, 130, 20});
  RecipeDescTxt = textBox(this, "RecipeDescTxt", {140, 208, 290, 22});
  for (QWidget* field : recipeFields()) field->hide();

  connect(AbortBtn, &QPushButton::clicked, this, [this] { answer(kCancel); });
  connect(OverWriteBtn, &QPushButton::clicked, this, [this] { answer(kSave); });
  connect(ContinueBtn, &QPushButton::clicked, this, [this] { answer(kContinue); });
  connect(BrowseBtn, &QPushButton::clicked, this, ui::guarded([this] { chooseDatabase(*ProjectTxt, true); }));
  connect(FindRecipeBtn, &QPushButton::clicked, this, ui::guarded([this] { findRecipe(); }));
}

// One list serves both hiding in the constructor and showing in saveAsLayout(), so a field added
// here follows both layouts. It returns the pointers as they are now, so it must be called after
// the widgets have been created.
std::vector<QWidget*> frmSaveRecipe::recipeFields() const {
  return {PDBLabel,      ProjectTxt, BrowseBtn, CLabel,     CategoryTxt,
          FindRecipeBtn, Recipelbl,  RecipeTxt, recdesclbl, RecipeDescTxt};
}

void frmSaveRecipe::saveAsLayout() {
  // The width is kept and the height grows from 1900 to 3570 to make room for the revealed rows.
  resize(width(), 3570);
  for (QWidget* field : recipeFields()) field->show();
  ContinueBtn->hide();
  Contlbl->hide();
}

void frmSaveRecipe::answer(short response) {
  UserResponse = response;
  hide();
}

void frmSaveRecipe::findRecipe() {
  const std::string path = ProjectTxt->text().toStdString();
  if (!namesDatabase(path)) {
    ui::msgBox("You must enter a database name before using this function.", ui::vbOKOnly);
    return;
  }
  frmrecipebrowse& browser = loadBrowser();
  browser.exitflag = 0;
  browser.DatabasePath(path);
  // Shown modeless, so show() returns at once and the loop below waits until the browser is
  // hidden. WaitForMoreEvents lets it sleep between events instead of spinning.
  browser.show(false, this);
  while (browser.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Whatever is not a Paste counts as a cancel, including a browser closed by other means, whose
  // exitflag is still the 0 set above.
  if (browser.exitflag != frmrecipebrowse::kPaste) {
    browser.unload();
    return;
  }
  // The database is opened through a callable, so a failed opening is reported here by its path
  // and turned into a null pointer instead of an exception leaving findRecipe().
  const auto recipe = pickedRecipe(browser, [&]() -> std::shared_ptr<dao::Database> {
    try {
      return dao::DBEngine::instance().OpenDatabase(path, false, true);
    } catch (const std::exception&) {
      ui::msgBox("The database:'" + path + "' could not be opened.", ui::vbOKOnly);
      return nullptr;
    }
  });
  if (!recipe) return;
  showRecipe(*recipe, *CategoryTxt, *RecipeTxt, *RecipeDescTxt);
  browser.unload();
}

}  // namespace vorndialogs

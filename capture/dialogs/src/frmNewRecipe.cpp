/*
 * Asks for the category, name and description under which a table is saved as a new recipe. Save
 * and Cancel just hide the form and leave "1" or "0" in the Tag of the Save button, where result()
 * finds it. The caller has to read the answer before the form is unloaded, because formUnload()
 * puts "0" back. Browse can fill the three boxes from an existing recipe.
 */
#include "vorndialogs/frmNewRecipe.h"

#include "Controls.h"
#include "RecipeRows.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "ui/SlotGuard.h"
#include "vorndialogs/frmrecipebrowse.h"

namespace vorndialogs {

frmNewRecipe::frmNewRecipe() : ui::Form("frmNewRecipe") {
  using namespace controls;
  setWindowTitle("Save MRS Table as a new Recipe");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(400, 190);
  Label1 = label(this, "Label1", "Category Name", {8, 12, 110, 20});
  txtCategName = textBox(this, "txtCategName", {120, 10, 180, 22});
  cmbBrowse = button(this, "cmbBrowse", "Browse", {310, 9, 80, 24});
  Label2 = label(this, "Label2", "Recipe  Name", {8, 44, 110, 20});
  txtRecipeName = textBox(this, "txtRecipeName", {120, 42, 270, 22});
  Label3 = label(this, "Label3", "Description", {8, 76, 110, 20});
  txtRecipeDesc = textBox(this, "txtRecipeDesc", {120, 74, 270, 22});
  cmbSave = button(this, "cmbSave", "Save", {210, 150, 80, 28});
  cmbCancel = button(this, "cmbCancel", "Cancel", {310, 150, 80, 28});
  // The same value Cancel leaves, so a form that was not answered reads as not saved.
  cmbSave->setProperty("Tag", "0");

  connect(cmbSave, &QPushButton::clicked, this, [this] { finish("1"); });
  connect(cmbCancel, &QPushButton::clicked, this, [this] { finish("0"); });
  connect(cmbBrowse, &QPushButton::clicked, this, ui::guarded([this] { fillFromRecipe(); }));
}

std::string frmNewRecipe::result() const { return cmbSave->property("Tag").toString().toStdString(); }

void frmNewRecipe::formUnload() { cmbSave->setProperty("Tag", "0"); }

void frmNewRecipe::finish(const char* tag) {
  cmbSave->setProperty("Tag", tag);
  hide();
}

void frmNewRecipe::fillFromRecipe() {
  frmrecipebrowse& browser = loadBrowser();
  // Cleared so that the test below sees a Paste made during this showing.
  browser.exitflag = 0;
  browser.DatabasePath(CurrentProjectDbPath);
  // Opened shared and read-only; the handle stays alive for pickedRecipe() after the modal browser
  // has closed.
  auto db = dao::DBEngine::instance().OpenDatabase(CurrentProjectDbPath, false, true);
  browser.show(true, this);
  if (browser.exitflag == frmrecipebrowse::kPaste) {
    const auto recipe = pickedRecipe(browser, [&] { return db; });
    if (!recipe) return;
    showRecipe(*recipe, *txtCategName, *txtRecipeName, *txtRecipeDesc);
  }
  browser.unload();
}

}  // namespace vorndialogs

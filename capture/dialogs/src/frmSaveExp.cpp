/*
 * Collects the project database, category, recipe and description for saving an experiment.
 * Continue hides the form without checking the entries or recording an answer, so judging the
 * texts is left to the caller, who reads the boxes while the form still exists.
 */
#include "vorndialogs/frmSaveExp.h"

#include "Controls.h"
#include "RecipeRows.h"
#include "ui/SlotGuard.h"

namespace vorndialogs {

frmSaveExp::frmSaveExp() : ui::Form("frmSaveExp") {
  using namespace controls;
  setWindowTitle("Save Experiment As");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setFixedSize(480, 200);
  msglbl = label(this, "msglbl", "", {8, 4, 460, 20});
  Label1 = label(this, "Label1", "Project:", {8, 32, 130, 20});
  ProjectTxt = textBox(this, "ProjectTxt", {140, 30, 290, 22});
  BrowseBtn = button(this, "BrowseBtn", "...", {436, 29, 28, 24});
  Label2 = label(this, "Label2", "Category:", {8, 62, 130, 20});
  CategoryTxt = textBox(this, "CategoryTxt", {140, 60, 290, 22});
  Label3 = label(this, "Label3", "Recipe:", {8, 92, 130, 20});
  RecipeTxt = textBox(this, "RecipeTxt", {140, 90, 290, 22});
  Label4 = label(this, "Label4", "Recipe Description:", {8, 122, 130, 20});
  RecipeDescTxt = textBox(this, "RecipeDescTxt", {140, 120, 290, 22});
  ContinueBtn = button(this, "ContinueBtn", "&Continue", {350, 160, 90, 28});

  connect(ContinueBtn, &QPushButton::clicked, this, [this] { hide(); });
  // The box itself is passed, so the path is handled there; the result can be ignored because no
  // other field here is refilled from it.
  connect(BrowseBtn, &QPushButton::clicked, this, ui::guarded([this] { chooseDatabase(*ProjectTxt, true); }));
}

}  // namespace vorndialogs

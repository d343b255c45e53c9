#pragma once
// "Save Experiment As": database, category, recipe name and description of the script saved
// under a new name. Continue, its only way out, hides it; the caller reads the fields.
#include <QLabel>
#include <QPushButton>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmSaveExp final : public ui::Form {
 public:
  frmSaveExp();

  QLabel *msglbl, *Label1, *Label2, *Label3, *Label4;
  ui::TextBox *ProjectTxt, *CategoryTxt, *RecipeTxt, *RecipeDescTxt;
  QPushButton *BrowseBtn, *ContinueBtn;
};

}  // namespace vorndialogs

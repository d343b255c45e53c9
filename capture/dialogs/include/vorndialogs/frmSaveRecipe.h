#pragma once
// "The recipe defined below has changed": Save (1), Continue without saving (2) or Cancel (3),
// in UserResponse; each hides the window. Its save-as layout shows the recipe's database,
// category, name and description for the operator to change, and no Continue.
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmSaveRecipe final : public ui::Form {
 public:
  static constexpr short kSave = 1;
  static constexpr short kContinue = 2;
  static constexpr short kCancel = 3;

  frmSaveRecipe();

  // 3570 twips high, the four fields with their labels and buttons shown, Continue hidden.
  void saveAsLayout();

  short UserResponse = 0;

  QPushButton *AbortBtn, *OverWriteBtn, *ContinueBtn, *BrowseBtn, *FindRecipeBtn;
  QLabel *Label5, *Label6, *Contlbl, *PDBLabel, *CLabel, *Recipelbl, *recdesclbl;
  ui::TextBox *ProjectTxt, *CategoryTxt, *RecipeTxt, *RecipeDescTxt;

 private:
  void answer(short response);
  void findRecipe();
  // The four fields with their labels and buttons.
  std::vector<QWidget *> recipeFields() const;
};

}  // namespace vorndialogs

#pragma once
// "Save MRS Table as a new Recipe": category, name and description of a new recipe, which may be
// filled from a recipe picked in the recipe browser. Shown modally; Save and Cancel hide it.
#include <QLabel>
#include <QPushButton>
#include <string>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmNewRecipe final : public ui::Form {
 public:
  frmNewRecipe();

  // The Tag of cmbSave: "1" after Save, "0" after Cancel or the close box.
  std::string result() const;

  // The database the browse button offers.
  std::string CurrentProjectDbPath;

  QLabel *Label1, *Label2, *Label3;
  ui::TextBox *txtCategName, *txtRecipeName, *txtRecipeDesc;
  QPushButton *cmbBrowse, *cmbSave, *cmbCancel;

 protected:
  void formUnload() override;

 private:
  void fillFromRecipe();
  void finish(const char *tag);
};

}  // namespace vorndialogs

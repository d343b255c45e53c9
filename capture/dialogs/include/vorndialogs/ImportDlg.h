#pragma once
// "Get Category/Recipe": copies recipes with their script rows from another project database into
// the current one. The operator picks the database as the dialog loads, marks categories or single
// recipes with the space key ("(-)" unmarked, "(+)" marked) and presses "&Copy".
#include <functional>
#include <memory>
#include <string>

#include "dao/Database.h"
#include "vorndialogs/ImportForm.h"

namespace vorndialogs {

// What the copy needs of the main window.
struct ImportTarget {
  std::shared_ptr<dao::Database> database;
  // The category selected in the main window's tree (a recipe's own when a recipe is selected),
  // empty when nothing is selected.
  std::function<std::string()> selectedCategory;
  // Reopens the current project database and rebuilds the main window's tree.
  std::function<void()> reload;
};

class ImportDlg final : public ImportForm {
 public:
  explicit ImportDlg(ImportTarget target);

 protected:
  void formLoad() override;

 private:
  void fillList();
  void copy();
  // Copies the recipe of the node; false, the failure shown, when it could not be copied.
  bool copyRecipe(QTreeWidgetItem* node, const std::optional<com::Variant>& category);

  ImportTarget target_;
};

}  // namespace vorndialogs

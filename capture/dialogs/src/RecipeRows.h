#pragma once
// What the recipe dialogs share: choosing a database file, and reading the recipe that was
// picked in the recipe browser.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dao {
class Database;
}

namespace ui {
class TextBox;
}

namespace vorndialogs {

class frmrecipebrowse;

struct RecipeRow {
  std::string category;
  std::string name;
  std::string description;
};

// The text of an error as it is shown to the operator.
std::string errorText(const std::exception& e);

// Writes the database file chosen in the open-file dialog ("*.mdb") into the box; false when
// cancelled.
bool chooseDatabase(ui::TextBox& box, bool mustExist);

// The browser, loaded when it is not.
frmrecipebrowse& loadBrowser();

// The recipe row of the node selected in the browser, read from the database that `open` gives
// (null after it has said why not); none after the reason is shown.
std::optional<RecipeRow> pickedRecipe(frmrecipebrowse& browser,
                                      const std::function<std::shared_ptr<dao::Database>()>& open);

// The recipe's category, name and description into the three boxes.
void showRecipe(const RecipeRow& recipe, ui::TextBox& category, ui::TextBox& name, ui::TextBox& description);

}  // namespace vorndialogs

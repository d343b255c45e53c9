#pragma once
// The recipe commands of the bar: a new recipe entry, the import of recipes from another
// database, saving the shown working copy (in place or under a new name) and the quick-spectrum
// recipe.
#include "MenuCommands.h"

namespace vorncap {

class RecipeCommands {
 public:
  explicit RecipeCommands(MenuParts parts) : parts_(parts) {}

  // Empty names, and a recipe name its category holds already (without regard to case), are
  // refused.
  void Newrecipe();
  // Shows the import window over the main window.
  void GetRemote();
  void save();
  void saveas();
  // A changed document is saved in place before the quick recipe replaces it.
  void mnuAQuick();

 private:
  // Says so and answers false when the project tree has no project database's rows.
  bool projectOpen() const;
  // The kind of working copy the selected script tab shows.
  std::string shownKind() const;
  // After the Last Run copy was saved, the Normal copy of the same recipe is read again.
  void refreshSameRecipe(const std::string& kind);

  MenuParts parts_;
};

}  // namespace vorncap

// Loading recipes into the working copies and saving the copies as recipes.
#include <QAbstractButton>

#include "dao/Database.h"
#include "data/DataControl.h"
#include "grid/SheetView.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "vb/Strings.h"
#include "vorncore/MainWindowPort.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

constexpr const char* kDesignCaption = "The recipe defined below has changed";
constexpr const char* kRetryScript = "Saving the script was not successful.  Would you like to try again?";
constexpr const char* kAborted = "The operation is aborted and the normal script will be left unchanged.";
// Answers of the save dialogs. The callers treat a value they don't test for as a cancel.
constexpr short kSave = 1;
constexpr short kContinue = 2;

// Yes to the question tries again; No is told that nothing was saved.
bool retrySave(const std::string& question) {
  if (ui::msgBox(question, ui::vbYesNo | ui::vbQuestion) == ui::vbYes) return true;
  ui::msgBox(kAborted, ui::vbOKOnly);
  return false;
}

// The form's project is the recipe's database path, and its category and recipe are the recipe's
// project and experiment. targetOf maps them back in the same order, so the two must change
// together.
vorncore::RecipeFields fieldsOf(const RecipeTarget& recipe) {
  return {recipe.databasePath, recipe.project, recipe.experiment, recipe.description};
}

// Only category and recipe name are trimmed, so a name of blanks becomes empty and then fails
// named().
RecipeTarget targetOf(const vorncore::RecipeFields& fields) {
  return {fields.project, vb::Trim(fields.category), vb::Trim(fields.recipe), fields.description};
}

// The database path is not tested here; offerSave tests it separately.
bool named(const RecipeTarget& target) { return !target.project.empty() && !target.experiment.empty(); }

}  // namespace

// Throws instead of returning null, so callers can use the result without a test.
vorncore::MainWindowPort& VornScript::window() const {
  if (!window_) throw std::runtime_error("The script object has no main window");
  return *window_;
}

// The strip counts its tabs from 0; the copies are named by tabs counted from 1.
CopyType VornScript::shownCopyType() const { return copyTypeOfTab(oScriptTab ? oScriptTab->selected() + 1 : 1); }

// A copy without a head, or without this field, counts as not saved with data. Callers that need a
// head therefore test headId first.
bool VornScript::savedWithData(CopyType type) const {
  const auto saved = copies().headField(type, "savedscannedscript");
  return saved && saved->toBool();
}

// True means the caller may replace the copy: nothing had changed, the user declined the update,
// or the save worked. The question is only put when there are changes.
bool VornScript::savedOrDropped(CopyType type) {
  if (!copies().replacedCopyChanged() ||
      ui::msgBox("The current script has been changed.  Would you like to update original recipe with your changes?",
                 ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
    return true;
  bool saved = false;
  try {
    // An exception leaves saved false, so a failed save and a refused one end in the same message
    // and both stop the load.
    saved = savelastScript(copyTypeName(type));
  } catch (const std::exception&) {}
  if (!saved) ui::msgBox("The Normal script could not be saved.  Action aborted.", ui::vbOKOnly);
  return saved;
}

void VornScript::LoadScript(const std::string& srcDBPath, const std::string& project, const std::string& experiment,
                            bool saveable, const std::optional<std::string>& NewOwnerloc) {
  // This has to come before the load, which replaces the copy whose changes are being offered for
  // saving.
  if (!savedOrDropped(shownCopyType())) return;
  if (const auto id = copies().loadKeepingNormal({srcDBPath, project, experiment, false, saveable, NewOwnerloc}))
    showHead(*id);
}

// Writes the copy back over its own recipe. It returns false when the copy has no head or was
// saved with experiment data; errors from the write itself pass to the caller.
bool VornScript::savelastScript(const std::string& ltype) {
  const CopyType type = requireCopyType(ltype);
  if (!copies().headId(type)) return false;
  if (savedWithData(type)) {
    ui::msgBox("You may not save a recipe from the Experiment list.  Use Save AS function to save this script.",
               ui::vbOKOnly);
    return false;
  }
  copies().saveOverRecipe(type);
  return true;
}

void VornScript::SaveSciptTypeAs(const std::string& ltype) {
  const CopyType type = requireCopyType(ltype);
  for (;;) {
    // The recipe is read again on each round, so after a failed save the dialog starts from the
    // copy's own fields, not from what was typed before.
    const auto recipe = copies().recipe(type);
    if (!recipe) return;
    auto fields = fieldsOf(*recipe);
    if (window().frmSaveRecipeAs(fields) != kSave) return;
    // A successful save ends the loop without asking; only a failed one brings up the retry
    // question.
    if (saveAs(type, targetOf(fields)) || !retrySave(kRetryScript)) return;
  }
}

bool VornScript::ChangeScriptName(const std::string& ltype, const std::string& fld, const std::string& newname) {
  const CopyType type = requireCopyType(ltype);
  if (!copies().headId(type)) return false;
  if (savedWithData(type)) {
    ui::msgBox("You may not rename a script that was saved with an experiment. Action aborted.", ui::vbOKOnly);
    return false;
  }
  // The caller's short field code is matched without regard to case, so "proj" selects "project
  // name". A code that matches none gives null, and the copy is then only marked as changed.
  const char* field = ui::equalNoCase(fld, "Proj")      ? "project name"
                      : ui::equalNoCase(fld, "Exp")     ? "experiment name"
                      : ui::equalNoCase(fld, "Comment") ? "experiment desc"
                                                        : nullptr;
  try {
    if (field)
      copies().rename(type, field, newname);
    else
      copies().markDirty(type, true);
  } catch (const std::exception& e) {
    ui::msgBox(std::string("An error occured during the name change operation.  The error was '") + e.what() +
                   "'.  Action aborted.",
               ui::vbOKOnly);
    return false;
  }
  return true;
}

// Saves without a dialog. A type name that is not known gives false, and the category and
// experiment are trimmed by targetOf.
bool VornScript::SaveScriptAs(const std::string& ltype, const std::string& dpath, const std::string& category,
                              const std::string& experiment, const std::string& expdisc) {
  const auto type = copyTypeNamed(ltype);
  return type && saveAs(*type, targetOf({dpath, category, experiment, expdisc}));
}

// Writes the recipe first, then switches the main window to its database, and only then points the
// copy at it. A false result can therefore come after the recipe was written, when the project did
// not load.
bool VornScript::saveAs(CopyType type, const RecipeTarget& target) {
  if (!copies().headId(type) || !named(target)) return false;
  RemoteDB(copies().saveAsRecipe(type, target));
  auto& main = window();
  // The copy stays changed while its recipe's database is not the current one.
  if (!main.LoadProject(target.databasePath)) return false;
  // An empty tree has no entry to select.
  if (!main.TreeView1().empty()) main.TreeView1Selected(1);
  main.RecipeView(0);
  copies().pointAt(type, target);
  // The list is filled last, after the copy has been pointed at its new recipe.
  main.fillList();
  return true;
}

// Works on the Normal copy only. An empty category or name throws, and an existing recipe is
// overwritten only after a Yes.
void VornScript::SaveLastScriptAs() {
  if (!copies().headId(CopyType::Normal)) return;
  vorncore::RecipeFields fields;
  fields.project = window().CurrentProject();
  window().frmSaveExp(fields);
  const RecipeTarget target = targetOf(fields);
  if (!named(target)) throw std::invalid_argument("A recipe needs a category and a name");
  if (WorkingCopies::recipeExists(target) &&
      ui::msgBox("The experiment already exist in the target database.  Do you want to over write it?",
                 ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
    return;
  saveAs(CopyType::Normal, target);
}

// The Normal copy comes first. If its save is cancelled or given up, the result is false and the
// LastRun copy is not offered.
bool VornScript::SavedirtyScripts() {
  return offerSave(CopyType::Normal, true, kDesignCaption, kRetryScript, false) &&
         offerSave(CopyType::LastRun, true, kDesignCaption,
                   "Saving the Last Run table was not successful.  Would you like to try again?", false);
}

// Offers the copy for saving to its own recipe: the form starts empty and its fields are not read
// back. Continuing clears the changed mark.
bool VornScript::SavedirtyScript(const std::string& ltype) {
  const CopyType type = requireCopyType(ltype);
  return offerSave(type, false, std::string("The script in ") + copyTypeName(type) + " is to be saved.", kRetryScript,
                   true);
}

// True lets the caller go on: the copy was unchanged or absent, the user continued, or the save
// worked. False means a cancel, an incomplete target or a declined retry. fillFields decides both
// whether the form starts with the recipe's fields and whether its answers become the target.
bool VornScript::offerSave(CopyType type, bool fillFields, const std::string& caption, const std::string& retryQuestion,
                           bool clearOnContinue) {
  const auto dirty = copies().headField(type, "IsDirty");
  if (!dirty || !dirty->toBool()) return true;
  for (;;) {
    auto recipe = *copies().recipe(type);
    // This changes the local recipe only, so "NA" reaches the form or the target but not the
    // working copy itself.
    if (type == CopyType::Normal && recipe.description.empty()) recipe.description = "NA";
    vorncore::RecipeFields fields;
    if (fillFields) fields = fieldsOf(recipe);
    const short answer = window().frmSaveRecipe(caption, fields);
    if (answer == kContinue) {
      // Without this the mark stays, and the next offer asks about the same changes again.
      if (clearOnContinue) copies().markDirty(type, false);
      return true;
    }
    if (answer != kSave) return false;
    const RecipeTarget target = fillFields ? targetOf(fields) : recipe;
    if (target.databasePath.empty() || !named(target)) {
      ui::msgBox(kAborted, ui::vbOKOnly);
      return false;
    }
    if (saveAs(type, target)) return true;
    if (!retrySave(retryQuestion)) return false;
  }
}

}  // namespace vornscript

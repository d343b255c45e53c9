#pragma once
// The working copies of a script in the program database: "Normal" (IsRunning), "Last Run"
// (islast) and "Quick" (isquick), each a tblExperiment head with its tblExpList lines. Copies
// move field by field by name; a copy never reuses an ID, its lines are linked to the new head
// and keep their Sort.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "com/Variant.h"

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace vornscript {

enum class CopyType { Normal, LastRun, Quick };

// "Normal", "Last Run" or "Quick" without regard to case; none for any other text.
std::optional<CopyType> copyTypeNamed(std::string_view name);
// As copyTypeNamed; any other text is an error.
CopyType requireCopyType(std::string_view name);
const char* copyTypeName(CopyType type);
// The copy a tab of the script tab strip shows: 1 Normal, 2 Last Run, 3 Quick, any other Normal.
CopyType copyTypeOfTab(int tab);

// Where a copy comes from: a recipe, or with `saved` the script stored with that data set.
struct ScriptSource {
  std::string databasePath;
  std::string project;
  std::string experiment;
  bool saved = false;
  bool saveable = true;
  // The database the copy belongs to, when not the one it is copied from.
  std::optional<std::string> owner;
};

// Database path, project, experiment and the saved flag as text ("True" or "False").
struct ScriptDetails {
  std::string databasePath;
  std::string project;
  std::string experiment;
  std::string saved;
};

// A recipe: its database, category (project name), name (experiment name) and description.
struct RecipeTarget {
  std::string databasePath;
  std::string project;
  std::string experiment;
  std::string description;
};

// The names of a data set that a script was run for.
struct DataSet {
  std::string project;
  std::string experiment;
  std::string description;
};

// Where a copy's data go and under which names.
struct ScanInfo {
  std::string databasePath;
  DataSet dataSet;
};

class WorkingCopies {
 public:
  explicit WorkingCopies(std::shared_ptr<dao::Database> programDb);

  // Replaces the copy of `type` by the source's script in one transaction; the new head's ID,
  // or none (the old copy kept) when the source holds no such script. A database that cannot be
  // opened throws error 10509 of "Load Script" and keeps the old copy too.
  std::optional<long> load(const ScriptSource& source, CopyType type);
  // Turns the Normal copy into the Last Run copy and loads the source as the new Normal copy,
  // in one transaction; none, and nothing changed, when the source holds no such script.
  std::optional<long> loadKeepingNormal(const ScriptSource& source);
  // Whether the copy a load replaces (the Normal copy not being run) may be saved and is changed.
  bool replacedCopyChanged() const;
  // Replaces the Last Run copy by a copy of the Normal or Quick copy; the new head's ID.
  long runCopy(CopyType from);
  // Start-up clean-up: with more than one head only Normal and Last Run heads stay.
  void init();
  // Deletes every working copy.
  void clear();
  void deleteCopy(CopyType type);
  // Drops the Last Run copy and makes the first remaining head the Last Run copy.
  void keepNormalAsLastRun();

  std::optional<long> headId(CopyType type) const;
  long count() const;
  // A field of the copy's head; none without the copy.
  std::optional<com::Variant> headField(CopyType type, std::string_view field) const;
  void markDirty(CopyType type, bool dirty);
  // Writes the copy over the recipe of its names in the database it names, then marks it
  // unchanged; a failure in either database leaves both as they were.
  void saveOverRecipe(CopyType type);
  // Writes the copy into the target's database as a recipe of the target's names, in place of
  // any recipe of those names, in one transaction; the database, left open.
  std::shared_ptr<dao::Database> saveAsRecipe(CopyType type, const RecipeTarget& target);
  // Whether the target's database holds a recipe of the target's names.
  static bool recipeExists(const RecipeTarget& target);
  // The copy stands for the recipe from now on and is unchanged.
  void pointAt(CopyType type, const RecipeTarget& target);
  // Sets a name field of the copy and of its recipe and marks the copy changed; refused when
  // another recipe bears the names that result. A failure leaves both databases as they were.
  void rename(CopyType type, const std::string& field, const std::string& newName);
  // The copy's recipe (Null fields as empty texts); none without the copy.
  std::optional<RecipeTarget> recipe(CopyType type) const;
  // Records where the copy's data go, as the run kind; in the Experiment view the copy names no
  // recipe ("ExpMode", "None"). False without the copy.
  bool setScanInfo(CopyType type, const ScanInfo& info, bool experimentView, const std::string& runKind);
  std::optional<ScanInfo> scanInfo(CopyType type) const;
  // The Last Run copy, and the row of its database it was loaded from (a recipe, or a script
  // saved with data), take the data set's names.
  void recordDataSet(const DataSet& dataSet);
  // The copy's origin; none without the copy. The names are those of the data set when the
  // copy came from a saved script and `dataSetNames` is set.
  std::optional<ScriptDetails> details(CopyType type, bool dataSetNames) const;

 private:
  std::shared_ptr<dao::Recordset> head(CopyType type) const;
  std::shared_ptr<dao::Recordset> requiredHead(CopyType type) const;
  std::optional<long> replaceCopy(const ScriptSource& source, CopyType type, bool keepNormalAsLastRun);
  void deleteHeads(const std::function<bool(dao::Recordset&)>& doomed);

  std::shared_ptr<dao::Database> programDb_;
};

}  // namespace vornscript

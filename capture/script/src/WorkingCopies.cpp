/*
 * Keeps the program database's working copies of recipes: one head row with its lines for each
 * kind, told apart by three flag fields on the head. A load opens the source database for reading,
 * then swaps the copy of one kind inside a transaction on the program database. A save goes the
 * other way, replacing a recipe in its own database by the copy's head and lines. Nearly all steps
 * reach a copy through the head query of its kind, so flags and queries have to agree. IsDirty
 * follows the edits: loading, saving over the recipe and retargeting clear it, renaming sets it.
 */
#include "vornscript/WorkingCopies.h"

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "ScriptRows.h"
#include "ui/NoCase.h"
#include "vb/Dates.h"

namespace vornscript {
namespace {

// Ties a kind of copy to its display name, to the head field that marks it, and to the query that
// finds its head row.
struct CopyQueries {
  CopyType type;
  const char* name;
  const char* flag;
  const char* headQuery;
};

// queriesOf indexes this table by the enum's number, so the rows must stand in the order of
// CopyType's values, counted from zero. A new kind needs its row at the matching place, or the
// flags and queries of another kind would be used.
constexpr CopyQueries kCopies[] = {
    {CopyType::Normal, "Normal", "IsRunning", "qryGetLastExperiment"},
    {CopyType::LastRun, "Last Run", "islast", "qryGetLastRun"},
    {CopyType::Quick, "Quick", "isquick", "qryGetLastQuick"},
};

const CopyQueries& queriesOf(CopyType type) { return kCopies[static_cast<int>(type)]; }

bool flagged(dao::Recordset& row, const char* flag) { return row[flag].Value().toBool(); }

using rows::copyFields;
using rows::copyLines;
using rows::openByNames;
using rows::openForWriting;
using rows::requiredText;
using rows::textOf;
using rows::writeDataSet;

std::shared_ptr<dao::Recordset> openQuery(dao::Database& db, const char* name, const ScriptSource& source) {
  return openByNames(db, name, source.project, source.experiment);
}

// Adds the recipe head of the target's names from the copy's head `copy` (every field, or only
// the names) and the copy's lines under it; the recipe's ID.
long writeRecipe(dao::Database& programDb, dao::Database& recipeDb, dao::Recordset& copy, const RecipeTarget& target,
                 bool wholeHead) {
  // The recipe already bearing the target's names is removed before the new head is added; run
  // later, a deletion by name would take the new head as well.
  auto doomed = recipeDb.QueryDefs(wholeHead ? "qryDelExperimentbyNameAndExp" : "qryDelExperimentbyName");
  doomed->Parameters("pparm")->Value(com::Variant(target.project));
  doomed->Parameters("eparm")->Value(com::Variant(target.experiment));
  doomed->Execute();
  auto head = recipeDb.OpenRecordset("qrytblExperiment");
  head->AddNew();
  // Copying the whole head comes first, so that the target's names and description overwrite those
  // of the copy. Without it the new head gets just these three fields.
  if (wholeHead) copyFields(copy, *head, rows::Partner::OfEachWritten);
  (*head)["project name"] = com::Variant(target.project);
  (*head)["experiment name"] = com::Variant(target.experiment);
  (*head)["experiment desc"] = com::Variant(target.description);
  // The ID has to be read before Update: until then the new row is the current one, while
  // afterwards DAO returns to the row that was current before AddNew.
  const long id = (*head)["ID"].Value().toLong();
  head->Update();
  // The lines are found by the copy's own ID in the program database and handed on with the ID of
  // the new head in the recipe database.
  auto lines = programDb.QueryDefs("qryExplistByExperiment");
  lines->Parameters("eparm")->Value(copy["ID"].Value());
  copyLines(*lines->OpenRecordset(), *recipeDb.OpenRecordset("qrytblexplist"), id, rows::Partner::OfEachWritten);
  return id;
}

}  // namespace

// For callers that cannot go on without a kind: the empty result of copyTypeNamed becomes an
// exception that quotes the name.
CopyType requireCopyType(std::string_view name) {
  if (const auto type = copyTypeNamed(name)) return *type;
  throw std::invalid_argument("No working copy is named " + std::string(name));
}

const char* copyTypeName(CopyType type) { return queriesOf(type).name; }

// Letter case does not matter but spacing does: "last run" gives LastRun, while "LastRun" matches
// no row and gives nothing.
std::optional<CopyType> copyTypeNamed(std::string_view name) {
  for (const auto& copy : kCopies)
    if (ui::equalNoCase(name, copy.name)) return copy.type;
  return std::nullopt;
}

// Tab 2 is the Last Run copy and tab 3 the Quick one; every other number, zero and negative ones
// included, falls to Normal.
CopyType copyTypeOfTab(int tab) {
  switch (tab) {
    case 2: return CopyType::LastRun;
    case 3: return CopyType::Quick;
    default: return CopyType::Normal;
  }
}

WorkingCopies::WorkingCopies(std::shared_ptr<dao::Database> programDb) : programDb_(std::move(programDb)) {}

// Replaces the copy of this kind outright. The result is the new head's ID, or nothing when the
// source holds no such recipe.
std::optional<long> WorkingCopies::load(const ScriptSource& source, CopyType type) {
  return replaceCopy(source, type, false);
}

// Loads into the Normal copy like load, but first turns the present one into the Last Run copy,
// within the same transaction.
std::optional<long> WorkingCopies::loadKeepingNormal(const ScriptSource& source) {
  return replaceCopy(source, CopyType::Normal, true);
}

// True only when the row may be saved and also has unsaved changes. Without a row the answer is
// false, and no field is read.
bool WorkingCopies::replacedCopyChanged() const {
  auto replaced = programDb_->OpenRecordset("qryGetLastExperimentNoRun");
  return !replaced->Eof() && flagged(*replaced, "allowtosave") && flagged(*replaced, "IsDirty");
}

// Shared by both loads. The source is opened and looked up before the transaction begins, so a
// database that cannot be opened (error 10509) or a missing recipe leaves the present copies as
// they were.
std::optional<long> WorkingCopies::replaceCopy(const ScriptSource& source, CopyType type, bool keepNormal) {
  std::shared_ptr<dao::Database> from;
  try {
    // Only read, so that the transaction on the program database takes no write lock on it.
    from = dao::DBEngine::instance().OpenDatabase(source.databasePath, false, true);
  } catch (const std::exception&) {
    throw com::vbError(
        10509, "Load Script",
        "Could not open script " + source.experiment + " in database " + source.databasePath + ".  Action aborted.");
  }
  // The head and line queries must come from the same family, saved or plain, as the lines belong
  // to the head found here.
  auto sourceHead = openQuery(*from, source.saved ? "qrySavedExperimentbyexperiment" : "qryExperimentbyName", source);
  if (sourceHead->Eof()) return std::nullopt;
  auto sourceLines =
      openQuery(*from, source.saved ? "qrySavedExplistByExperimentName" : "qryExplistByExperimentName", source);

  // A saved copy's fields that the working copies lack are left behind.
  const auto partner = source.saved ? rows::Partner::Optional : rows::Partner::OfEachRead;
  const auto& copy = queriesOf(type);
  long id = 0;
  dao::inTransaction(*programDb_, [&] {
    // This has to precede deleteCopy, which removes the heads flagged IsRunning: a row already
    // reflagged as Last Run is no longer among them.
    if (keepNormal) keepNormalAsLastRun();
    deleteCopy(type);
    auto heads = programDb_->OpenRecordset(copy.headQuery);
    heads->AddNew();
    // The source's fields go in first so that the assignments below win over whatever they
    // carried. experimentloc is the place saveOverRecipe later writes to; explink and
    // savedscannedscript let recordDataSet find the source row again.
    copyFields(*sourceHead, *heads, partner);
    (*heads)["experimentloc"] = com::Variant(source.owner.value_or(from->Name()));
    (*heads)["LastRunDate"] = com::Variant::fromDate(vb::Now());
    // One kind's flag only, whatever flags the source's fields carried.
    for (const auto& kind : kCopies) (*heads)[kind.flag] = com::Variant(kind.type == type);
    (*heads)["IsDirty"] = com::Variant(false);
    (*heads)["explink"] = (*sourceHead)["ID"].Value();
    (*heads)["savedscannedscript"] = com::Variant(source.saved);
    (*heads)["allowtosave"] = com::Variant(source.saveable);
    // Taken while the new head is still the current row; the lines written below need it as their
    // link.
    id = (*heads)["ID"].Value().toLong();
    heads->Update();
    copyLines(*sourceLines, *programDb_->OpenRecordset("qrytblExpList"), id, partner);
  });
  return id;
}

// Makes a Last Run copy out of another kind's head and lines and gives its ID. A missing source
// copy throws before the transaction, so the earlier Last Run copy is not deleted for nothing.
long WorkingCopies::runCopy(CopyType from) {
  auto source = requiredHead(from);
  long id = 0;
  dao::inTransaction(*programDb_, [&] {
    programDb_->QueryDefs("qryDelLastRun")->Execute();
    auto heads = programDb_->OpenRecordset("qryGetLastRun");
    heads->AddNew();
    // The source's own flags come along here, so all three are set anew below: from a Normal copy
    // IsRunning arrives true and has to become false.
    copyFields(*source, *heads, rows::Partner::OfEachRead);
    id = (*heads)["ID"].Value().toLong();
    (*heads)["IsRunning"] = com::Variant(false);
    (*heads)["islast"] = com::Variant(true);
    (*heads)["isquick"] = com::Variant(false);
    heads->Update();
    auto lines = programDb_->QueryDefs("qryExplistByExperiment");
    // The lines are selected by the source's ID and written again under the new one, so the source
    // copy keeps its own.
    lines->Parameters("eparm")->Value((*source)["ID"].Value());
    copyLines(*lines->OpenRecordset(), *programDb_->OpenRecordset("qrytblExpList"), id, rows::Partner::OfEachRead);
  });
  return id;
}

// With two or more heads, those flagged neither IsRunning nor islast are deleted, which takes
// Quick copies too. A single head stays whatever its flags are.
void WorkingCopies::init() {
  if (count() > 1)
    deleteHeads([](dao::Recordset& row) { return !flagged(row, "IsRunning") && !flagged(row, "islast"); });
}

void WorkingCopies::clear() { programDb_->QueryDefs("qrydelLocal")->Execute(); }

// Goes by the flag field and not by the head query, so if several heads bear the flag, all of them
// go.
void WorkingCopies::deleteCopy(CopyType type) {
  const char* flag = queriesOf(type).flag;
  deleteHeads([flag](dao::Recordset& row) { return flagged(row, flag); });
}

void WorkingCopies::keepNormalAsLastRun() {
  // Earlier Last Run heads go first, so that they do not stand beside the row flagged below. A
  // head that also has IsRunning set is spared.
  deleteHeads([](dao::Recordset& row) { return !flagged(row, "IsRunning") && flagged(row, "islast"); });
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  if (heads->Eof()) return;
  heads->Edit();
  (*heads)["IsRunning"] = com::Variant(false);
  (*heads)["islast"] = com::Variant(true);
  heads->Update();
}

std::optional<long> WorkingCopies::headId(CopyType type) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  return (*found)["ID"].Value().toLong();
}

// Counted by walking the rows, since a DAO recordset's own count can be relied on only after its
// last row has been visited.
long WorkingCopies::count() const {
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  long n = 0;
  for (; !heads->Eof(); heads->MoveNext()) ++n;
  return n;
}

// An empty result means there is no such copy; a Null field comes back as a Variant holding Null,
// so callers can tell the two apart.
std::optional<com::Variant> WorkingCopies::headField(CopyType type, std::string_view field) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  return (*found)[field].Value();
}

// Without a copy of this kind there is nothing to mark, and the call does nothing.
void WorkingCopies::markDirty(CopyType type, bool dirty) {
  auto found = head(type);
  if (!found) return;
  found->Edit();
  (*found)["IsDirty"] = com::Variant(dirty);
  found->Update();
}

// The target is built from the copy's own head, so the recipe goes to the location and names last
// set by a load, pointAt, rename or setScanInfo.
void WorkingCopies::saveOverRecipe(CopyType type) {
  auto copy = requiredHead(type);
  const RecipeTarget target{requiredText(*copy, "experimentloc"), requiredText(*copy, "project name"),
                            requiredText(*copy, "experiment name"), textOf(*copy, "experiment desc")};
  auto recipeDb = openForWriting(target.databasePath);
  dao::inTransaction(*recipeDb, [&] {
    writeRecipe(*programDb_, *recipeDb, *copy, target, true);
    // The mark is cleared only after the recipe is written: if writeRecipe throws, the copy still
    // counts as changed.
    copy->Edit();
    (*copy)["IsDirty"] = com::Variant(false);
    copy->Update();
  });
}

// Writes the copy under other names, with only names and description on the new head. The copy
// keeps its old names and its dirty mark until pointAt is called. The database is returned still
// open.
std::shared_ptr<dao::Database> WorkingCopies::saveAsRecipe(CopyType type, const RecipeTarget& target) {
  auto copy = requiredHead(type);
  auto recipeDb = openForWriting(target.databasePath);
  dao::inTransaction(*recipeDb, [&] { writeRecipe(*programDb_, *recipeDb, *copy, target, false); });
  return recipeDb;
}

bool WorkingCopies::recipeExists(const RecipeTarget& target) {
  auto db = dao::DBEngine::instance().OpenDatabase(target.databasePath, false, true);
  return !openByNames(*db, "qryExperimentbyName", target.project, target.experiment)->Eof();
}

// Makes the copy belong to another recipe, so that a later saveOverRecipe writes there. It counts
// as unchanged from then on; without a copy nothing happens.
void WorkingCopies::pointAt(CopyType type, const RecipeTarget& target) {
  auto copy = head(type);
  if (!copy) return;
  copy->Edit();
  (*copy)["experimentloc"] = com::Variant(target.databasePath);
  (*copy)["project name"] = com::Variant(target.project);
  (*copy)["experiment name"] = com::Variant(target.experiment);
  (*copy)["experiment desc"] = com::Variant(target.description);
  (*copy)["IsDirty"] = com::Variant(false);
  copy->Update();
}

// Changes one head field in the recipe and in the working copy alike. The recipe is looked up by
// the names the copy has now, so these are read before any edit. If the recipe is gone, the copy
// is changed all the same.
void WorkingCopies::rename(CopyType type, const std::string& field, const std::string& newName) {
  auto copy = requiredHead(type);
  const std::string project = requiredText(*copy, "project name");
  const std::string experiment = requiredText(*copy, "experiment name");
  auto recipeDb = openForWriting(requiredText(*copy, "experimentloc"));
  dao::inTransaction(*recipeDb, [&] {
    auto recipe = openByNames(*recipeDb, "qryExperimentbyName", project, experiment);
    const bool byProject = ui::equalNoCase(field, "project name");
    if (byProject || ui::equalNoCase(field, "experiment name")) {
      const std::string newProject = byProject ? newName : project;
      const std::string newExperiment = byProject ? experiment : newName;
      // No other recipe may already bear the resulting pair of names. The recipe itself can turn
      // up here, for instance when the new name equals the old, so a row with its own ID passes.
      // If the recipe is gone, own is Null and any row found is a clash. The check precedes both
      // edits.
      auto named = openByNames(*recipeDb, "qryExperimentbyName", newProject, newExperiment);
      const auto own = recipe->Eof() ? com::Variant::null() : (*recipe)["ID"].Value();
      for (; !named->Eof(); named->MoveNext())
        if (own.isNull() || (*named)["ID"].Value().toLong() != own.toLong())
          throw std::runtime_error("A recipe " + newProject + " / " + newExperiment + " is already there");
    }
    if (!recipe->Eof()) {
      recipe->Edit();
      (*recipe)[field] = com::Variant(newName);
      recipe->Update();
    }
    copy->Edit();
    (*copy)[field] = com::Variant(newName);
    (*copy)["IsDirty"] = com::Variant(true);
    copy->Update();
  });
}

// Stamps the copy with a scan's database and data set, and in experiment view also replaces the
// recipe names by fixed ones. False means there was no copy. experimentloc, overwritten here, is
// also the field from which saveOverRecipe takes its target.
bool WorkingCopies::setScanInfo(CopyType type, const ScanInfo& info, bool experimentView, const std::string& runKind) {
  auto copy = head(type);
  if (!copy) return false;
  copy->Edit();
  (*copy)["experimentloc"] = com::Variant(info.databasePath);
  writeDataSet(*copy, info.dataSet);
  if (experimentView) {
    (*copy)["project name"] = com::Variant(std::string("ExpMode"));
    (*copy)["experiment name"] = com::Variant(std::string("None"));
    (*copy)["experiment desc"] = com::Variant(std::string());
  }
  (*copy)["Experiment Style"] = com::Variant(runKind);
  copy->Update();
  return true;
}

// The data set has name fields of its own, beginning with c, apart from the recipe's names in the
// same row.
std::optional<ScanInfo> WorkingCopies::scanInfo(CopyType type) const {
  auto copy = head(type);
  if (!copy) return std::nullopt;
  return ScanInfo{textOf(*copy, "experimentloc"),
                  {textOf(*copy, "cproject name"), textOf(*copy, "cexperiment name"), textOf(*copy, "ccomment")}};
}

// Writes the data set into the Last Run copy and then into the row that copy was loaded from. The
// second part is dropped silently if location or link is Null or the row cannot be identified.
void WorkingCopies::recordDataSet(const DataSet& dataSet) {
  auto copy = head(CopyType::LastRun);
  if (!copy) return;
  copy->Edit();
  writeDataSet(*copy, dataSet);
  copy->Update();
  // Update after Edit leaves the same row current, so the copy's fields can still be read here.
  const auto location = (*copy)["experimentloc"].Value();
  const auto link = (*copy)["explink"].Value();
  if (location.isNull() || link.isNull()) return;
  const auto saved = (*copy)["savedscannedscript"].Value();
  // Only an explicit False selects the plain recipe query; a Null counts as saved.
  const bool fromRecipe = !saved.isNull() && !saved.toBool();
  auto db = openForWriting(location.toString());
  auto query = db->QueryDefs(fromRecipe ? "qryexperimentbyid" : "qrySaveexperimentbyid");
  query->Parameters("eparm")->Value(link);
  auto source = query->OpenRecordset();
  // Only the row the copy came from, which bears its names; another row with that ID is not it.
  if (source->Eof() || !ui::equalNoCase(textOf(*source, "project name"), textOf(*copy, "project name")) ||
      !ui::equalNoCase(textOf(*source, "experiment name"), textOf(*copy, "experiment name")))
    return;
  source->Edit();
  writeDataSet(*source, dataSet);
  source->Update();
}

std::optional<RecipeTarget> WorkingCopies::recipe(CopyType type) const {
  auto copy = head(type);
  if (!copy) return std::nullopt;
  return RecipeTarget{textOf(*copy, "experimentloc"), textOf(*copy, "project name"), textOf(*copy, "experiment name"),
                      textOf(*copy, "experiment desc")};
}

// Tells where a copy came from. Only a saved script asked for its data set gives the c names; a
// plain recipe gives its own names even when dataSetNames is true.
std::optional<ScriptDetails> WorkingCopies::details(CopyType type, bool dataSetNames) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  auto& row = *found;
  // A Null field fails here, as the copy's origin cannot be told without it.
  auto text = [&](std::string_view field) {
    auto value = row[field].Value();
    if (value.isNull()) throw std::runtime_error("The working copy has no " + std::string(field));
    return value.toString();
  };
  const bool saved = row["savedscannedscript"].Value().toBool();
  const bool fromDataSet = saved && dataSetNames;
  return ScriptDetails{text("experimentloc"), text(fromDataSet ? "cproject name" : "project name"),
                       text(fromDataSet ? "cexperiment name" : "experiment name"), saved ? "True" : "False"};
}

// Each call opens a new recordset standing on the kind's head, which callers may edit directly;
// null means there is no such copy.
std::shared_ptr<dao::Recordset> WorkingCopies::head(CopyType type) const {
  auto heads = programDb_->OpenRecordset(queriesOf(type).headQuery);
  if (heads->Eof()) return nullptr;
  return heads;
}

// For steps that need a copy: its absence becomes an error naming the kind, such as "There is no
// Last Run copy".
std::shared_ptr<dao::Recordset> WorkingCopies::requiredHead(CopyType type) const {
  auto found = head(type);
  if (!found) throw std::runtime_error(std::string("There is no ") + queriesOf(type).name + " copy");
  return found;
}

// Asks the predicate about each head in turn. After Delete, DAO stays on the deleted row until a
// move, so the loop's MoveNext reaches the next head without skipping one.
void WorkingCopies::deleteHeads(const std::function<bool(dao::Recordset&)>& doomed) {
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  for (; !heads->Eof(); heads->MoveNext())
    if (doomed(*heads)) heads->Delete();
}

}  // namespace vornscript

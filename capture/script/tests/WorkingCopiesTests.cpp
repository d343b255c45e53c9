/*
 * Checks the store of working copies in the program database: one head per kind, Normal, Last Run
 * or Quick, with its lines tied to it by experimentlink. A copy is made by loading a recipe from
 * the project database or by running a copy that exists. The tests read both databases back as
 * rows of strings, to see that the copy is complete and its source unchanged. Something that is
 * not there is answered with nullopt, while a load or run that cannot be carried out throws.
 */
#include "vornscript/WorkingCopies.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "vornscripttesting/ScriptDatabases.h"
#include "com/ComError.h"
#include "dao/Field.h"
#include "dao/TableDef.h"

namespace vornscript {
namespace {

using test::Line;

// The first value of each line is stored as ov1, so these lines come back with "2", "8" and "30",
// as listed in kCopiedLines.
const std::vector<Line> kThreeLines = {
    {"Survey", "wide", {"Scans", "Step"}, {"2", "1.0"}},
    {"ResHi", "C 1s", {"Scans"}, {"8"}},
    {"Etch", "", {"Time"}, {"30"}},
};

class WorkingCopiesTest : public test::ScriptDatabasesTest {
 protected:
  WorkingCopiesTest() {
    // The recipe's ID is one the program database's counter would not give next.
    for (const char* other : {"a", "b", "c", "d"}) addRecipe(*projectDb, "Other", other, {});
    recipeId = addRecipe(*projectDb, "Steel", "Depth", kThreeLines);
  }

  // Describes a plain recipe, not a saved script, that may be saved and has no separate owner;
  // tests change single fields from here.
  ScriptSource recipe(std::string experiment = "Depth") const {
    return {projectPath.string(), "Steel", std::move(experiment), false, true, std::nullopt};
  }

  // The working copies as "type flags:IsRunning,islast,isquick name" rows.
  std::vector<std::vector<std::string>> heads() {
    // Each kind has its own flag: IsRunning marks Normal, islast Last Run and isquick Quick, so a
    // Quick copy reads "False", "False", "True".
    return rows(*programDb, "qrytblExperiment", {"experiment name", "IsRunning", "islast", "isquick"});
  }
  std::vector<std::vector<std::string>> linesOf(long head) {
    std::vector<std::vector<std::string>> found;
    for (auto& row : rows(*programDb, "qrytblExpList", {"experimentlink", "Sort", "funcType", "ov1"}))
      if (row[0] == std::to_string(head)) found.push_back({row[1], row[2], row[3]});
    return found;
  }
  std::vector<std::vector<std::string>> recipeLines() {
    // IDs and links are included so that a source line moved to another head, instead of copied,
    // would show.
    return rows(*projectDb, "qrytblExpList", {"ID", "experimentlink", "Sort", "funcType", "ov1"});
  }

  WorkingCopies copies{programDb};
  long recipeId = 0;
  const std::vector<std::vector<std::string>> kCopiedLines = {
      {"1", "Survey", "2"}, {"2", "ResHi", "8"}, {"3", "Etch", "30"}};
};

TEST(CopyTypes, AreNamedWithoutRegardToCaseAndShownByTab) {
  EXPECT_EQ(copyTypeNamed("normal"), CopyType::Normal);
  EXPECT_EQ(copyTypeNamed("LAST RUN"), CopyType::LastRun);
  EXPECT_EQ(copyTypeNamed("Quick"), CopyType::Quick);
  // Case is ignored but the space is not, so this names no kind. Tab numbers outside 1 to 3 fall
  // back to Normal.
  EXPECT_EQ(copyTypeNamed("LastRun"), std::nullopt);
  const std::pair<int, CopyType> tabs[] = {{1, CopyType::Normal},
                                           {2, CopyType::LastRun},
                                           {3, CopyType::Quick},
                                           {0, CopyType::Normal},
                                           {4, CopyType::Normal}};
  for (auto [tab, type] : tabs) EXPECT_EQ(copyTypeOfTab(tab), type) << tab;
}

// Every way of making a copy: new IDs, lines re-linked in their order, the source untouched,
// one head per type.
TEST_F(WorkingCopiesTest, EveryCopyGetsNewIdsRelinkedLinesAndLeavesItsSourceAsItWas) {
  const auto sourceLines = recipeLines();
  struct Case {
    const char* what;
    std::function<long()> make;
    std::vector<std::vector<std::string>> heads;
  };
  // The cases build on one another, each starting with the heads the one before left. Loading
  // Normal again and running Quick add no row, because they replace the Normal and the Last Run
  // copy.
  const Case cases[] = {
      {"LoadScriptType Normal",
       [&] { return *copies.load(recipe(), CopyType::Normal); },
       {{"Depth", "True", "False", "False"}}},
      {"LoadScriptType Normal again",
       [&] { return *copies.load(recipe(), CopyType::Normal); },
       {{"Depth", "True", "False", "False"}}},
      {"LoadScriptType Quick",
       [&] { return *copies.load(recipe(), CopyType::Quick); },
       {{"Depth", "True", "False", "False"}, {"Depth", "False", "False", "True"}}},
      {"Runcopy Normal",
       [&] { return copies.runCopy(CopyType::Normal); },
       {{"Depth", "True", "False", "False"}, {"Depth", "False", "False", "True"}, {"Depth", "False", "True", "False"}}},
      {"Runcopy Quick",
       [&] { return copies.runCopy(CopyType::Quick); },
       {{"Depth", "True", "False", "False"}, {"Depth", "False", "False", "True"}, {"Depth", "False", "True", "False"}}},
      {"Init drops Quick beside Normal and Last Run",
       [&] {
         copies.init();
         return *copies.headId(CopyType::LastRun);
       },
       {{"Depth", "True", "False", "False"}, {"Depth", "False", "True", "False"}}},
  };
  std::set<long> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long id = c.make();
    EXPECT_EQ(heads(), c.heads);
    EXPECT_EQ(linesOf(id), kCopiedLines);
    EXPECT_EQ(recipeLines(), sourceLines);
    // Init makes no copy: it returns the Last Run ID that the case before already put in the set,
    // so the check for a fresh ID would fail.
    if (std::string(c.what).starts_with("Init")) continue;
    EXPECT_TRUE(ids.insert(id).second) << "ID " << id << " reused";
  }
  // After Init two heads remain with three lines each, 2 * 3 = 6; more would mean that a replaced
  // or dropped head left its lines behind.
  EXPECT_EQ(rows(*programDb, "tblExpList", {"ID"}).size(), 6u) << "no orphan lines";
}

TEST_F(WorkingCopiesTest, ALoadedCopyRecordsWhereItCameFromAndWhoOwnsIt) {
  auto owned = recipe();
  // An owner takes the place of the database path in experimentloc; without one, as for the Normal
  // copy below, the path itself is recorded.
  owned.owner = "/elsewhere/owner.mdb";
  owned.saveable = false;
  ASSERT_TRUE(copies.load(owned, CopyType::Quick));
  ASSERT_TRUE(copies.load(recipe(), CopyType::Normal));
  EXPECT_EQ(copies.headField(CopyType::Quick, "experimentloc")->toString(), "/elsewhere/owner.mdb");
  EXPECT_EQ(copies.headField(CopyType::Normal, "experimentloc")->toString(), projectPath.string());
  EXPECT_EQ(copies.headField(CopyType::Normal, "explink")->toLong(), recipeId);
  EXPECT_NE(copies.headId(CopyType::Normal), recipeId) << "the source's ID is not copied";
  EXPECT_FALSE(copies.headField(CopyType::Quick, "allowtosave")->toBool());
  EXPECT_FALSE(copies.headField(CopyType::Normal, "IsDirty")->toBool());
  EXPECT_FALSE(copies.headField(CopyType::Normal, "LastRunDate")->isNull());
  EXPECT_EQ(copies.details(CopyType::Normal, true)->saved, "False");
}

TEST_F(WorkingCopiesTest, ASavedScriptIsCopiedFromTheDataSetsTables) {
  // Shares its names with the plain recipe but has a different line, so linesOf shows which pair
  // of tables was read.
  addRecipe(*projectDb, "Steel", "Depth", {{"HiSen", "fast", {"Scans"}, {"99"}}}, "tblSavedExperiment",
            "tblSavedExpList");
  // The saved script is found by the data set's names.
  ScriptSource saved{projectPath.string(), "data Steel", "data Depth", true, true, std::nullopt};
  const long id = *copies.load(saved, CopyType::Normal);
  EXPECT_EQ(linesOf(id), (std::vector<std::vector<std::string>>{{"1", "HiSen", "99"}}));
  EXPECT_TRUE(copies.headField(CopyType::Normal, "savedscannedscript")->toBool());
  copies.runCopy(CopyType::Normal);
  // Asked with true, the Normal copy of a saved script gives the data set's names; the Last Run
  // copy, asked with false, gives the recipe's own names.
  const auto normal = *copies.details(CopyType::Normal, true);
  EXPECT_EQ(normal.project, "data Steel");
  EXPECT_EQ(normal.experiment, "data Depth");
  EXPECT_EQ(normal.saved, "True");
  const auto lastRun = *copies.details(CopyType::LastRun, false);
  EXPECT_EQ(lastRun.project, "Steel");
  EXPECT_EQ(lastRun.experiment, "Depth");
  EXPECT_EQ(lastRun.databasePath, projectPath.string());
}

TEST_F(WorkingCopiesTest, AFailedLoadKeepsTheOldCopyWhole) {
  const long old = *copies.load(recipe(), CopyType::Normal);
  const auto before = heads();

  // A database that cannot be opened.
  auto missing = recipe();
  missing.databasePath = (machineRootPath() / "nowhere.mdb").string();
  try {
    copies.load(missing, CopyType::Normal);
    ADD_FAILURE() << "loaded from a missing database";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), 10509);
    EXPECT_EQ(e.source(), "Load Script");
    EXPECT_EQ(e.description(),
              "Could not open script Depth in database " + missing.databasePath + ".  Action aborted.");
  }
  // A recipe the database does not hold.
  EXPECT_EQ(copies.load(recipe("Absent"), CopyType::Normal), std::nullopt);
  // A source line that cannot be copied: its field is unknown to the program database.
  addRecipe(*projectDb, "Steel", "Odd", kThreeLines);
  // Comes last of the three failures because the extra field belongs to the whole table and would
  // stop Depth from loading too. Here the recipe is found and the failure comes from copying its
  // lines, yet the old copy must remain whole.
  auto lines = projectDb->TableDefs("tblExpList");
  lines->Fields().Append(lines->CreateField("Extra", dao::dbText, 10));
  EXPECT_ANY_THROW(copies.load(recipe("Odd"), CopyType::Normal));

  EXPECT_EQ(heads(), before);
  EXPECT_EQ(copies.headId(CopyType::Normal), old);
  EXPECT_EQ(linesOf(old), kCopiedLines);
}

TEST_F(WorkingCopiesTest, ARecipeWithoutLinesGivesAHeadWithoutLines) {
  addRecipe(*projectDb, "Steel", "Empty", {});
  // An empty recipe is not a missing one: load returns a head ID for it, where an absent recipe
  // gives nullopt.
  const long id = *copies.load(recipe("Empty"), CopyType::Normal);
  EXPECT_TRUE(linesOf(id).empty());
  EXPECT_EQ(copies.headId(CopyType::Normal), id);
}

TEST_F(WorkingCopiesTest, InitKeepsALoneHeadAndDropsUnflaggedOnes) {
  struct Case {
    const char* what;
    std::vector<CopyType> loaded;
    int unflagged;
    std::vector<std::vector<std::string>> kept;
  };
  // A single head is kept whatever its flags. With more than one, Quick and unflagged heads go, so
  // two unflagged heads leave nothing while one stays.
  const Case cases[] = {
      {"a lone Quick copy", {CopyType::Quick}, 0, {{"Depth", "False", "False", "True"}}},
      {"Normal, Last Run and Quick",
       {CopyType::Normal, CopyType::LastRun, CopyType::Quick},
       0,
       {{"Depth", "True", "False", "False"}, {"Depth", "False", "True", "False"}}},
      {"two unflagged heads", {}, 2, {}},
      {"one unflagged head", {}, 1, {{"Loose", "False", "False", "False"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copies.clear();
    for (auto type : c.loaded) copies.load(recipe(), type);
    for (int i = 0; i < c.unflagged; ++i) addRecipe(*programDb, "Loose", "Loose", kThreeLines);
    copies.init();
    EXPECT_EQ(heads(), c.kept);
  }
}

TEST_F(WorkingCopiesTest, KeepingTheNormalCopyAsLastRunFlagsItOnly) {
  copies.load(recipe(), CopyType::Normal);
  copies.runCopy(CopyType::Normal);
  // Running the Normal copy has left two heads. Now the earlier Last Run copy goes and the Normal
  // one takes its flag, so one head remains and none answers as Normal.
  copies.keepNormalAsLastRun();
  EXPECT_EQ(heads(), (std::vector<std::vector<std::string>>{{"Depth", "False", "True", "False"}}));
  EXPECT_EQ(copies.headId(CopyType::Normal), std::nullopt);
  EXPECT_EQ(copies.count(), 1);
}

TEST_F(WorkingCopiesTest, MarkingDirtyTouchesTheNamedCopyOnly) {
  for (auto type : {CopyType::Normal, CopyType::Quick}) copies.load(recipe(), type);
  // Quick is marked and then unmarked after this, so a call that reached every head would clear
  // the Normal flag again.
  copies.markDirty(CopyType::Normal, true);
  copies.markDirty(CopyType::Quick, true);
  copies.markDirty(CopyType::Quick, false);
  copies.markDirty(CopyType::LastRun, true);  // none: nothing happens
  EXPECT_TRUE(copies.headField(CopyType::Normal, "IsDirty")->toBool());
  EXPECT_FALSE(copies.headField(CopyType::Quick, "IsDirty")->toBool());
  EXPECT_EQ(copies.headField(CopyType::LastRun, "IsDirty"), std::nullopt);
}

TEST_F(WorkingCopiesTest, RunningWithoutTheCopyFails) {
  // Besides throwing, the run must not leave a Last Run head behind.
  EXPECT_ANY_THROW(copies.runCopy(CopyType::Quick));
  EXPECT_EQ(copies.count(), 0);
}

}  // namespace
}  // namespace vornscript

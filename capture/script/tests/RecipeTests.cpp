/*
 * Exercises a VornScript that moves recipes between project databases and the working copies held
 * in the program database: loading, saving, renaming, saving under other names, offering changed
 * copies, and storing or reloading copies saved with data. RecipeTest sets up the common state,
 * with Steel/Depth as the Normal copy; SaveChanged and SavedWithData derive from it and add a Last
 * Run copy through Runcopy. A test acts through the script, then reads the databases back by query
 * or compares snapshots taken before and after. Message boxes are scripted beforehand in
 * ScriptedDialogs, while forms and window calls take their replies from window.answers and are
 * recorded in window.calls(). Failures are provoked by SQLite triggers set beneath the data layer.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "QtApplication.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "com/ComError.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncoretesting/RecordingPorts.h"
#include "dao/TableDef.h"
#include "vornscript/VornScript.h"
#include "vornscripttesting/ScriptForm.h"

namespace vornscript {
namespace {

using test::Line;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Unedited, this recipe reads back from recipes() as one list, {"wide", "C 1s"}. editCopy replaces
// the first template alone, so an expected {"edited", "C 1s"} shows both that the edit arrived and
// that the second line survived.
const std::vector<Line> kDepth = {
    {"Survey", "wide", {"Scans"}, {"2"}},
    {"ResHi", "C 1s", {"Scans"}, {"8"}},
};

// The closing box of a save that was given up: it follows a No to the offer to try again, and
// comes at once when the copy lacks its database or its names.
constexpr const char* kAborted = "The operation is aborted and the normal script will be left unchanged.";
constexpr const char* kRetry = "Saving the script was not successful.  Would you like to try again?";

// Two project databases; the Normal copy is the recipe Steel/Depth of the first.
class RecipeTest : public test::ScriptDatabasesTest, private test::WithApplication {
 protected:
  // The order counts: the form, the project database and the window are attached, and both recipes
  // exist, before LoadScript runs, because the load reads the recipe from the project database and
  // shows the result in the form.
  RecipeTest() : otherPath(machineRootPath() / "other.mdb") {
    // copy_file throws if the target exists, so this relies on a machine root that holds no
    // other.mdb yet.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", otherPath);
    form.bind(script, programDb);
    script.RemoteDB(projectDb);
    script.MainWindow(&window);
    // Saving under another name goes on only if the project loads; tests that need that step to
    // fail set this answer to false.
    window.answers["LoadProject"] = true;
    addRecipe(*projectDb, "Steel", "Depth", kDepth);
    addRecipe(*projectDb, "Steel", "Other", {{"Etch", "", {"Time"}, {"30"}}});
    // The fourth argument ends up in the copy's allowtosave field. With true the copy may be
    // offered for saving, which most tests below rely on.
    script.LoadScript(projectPath.string(), "Steel", "Depth", true);
  }

  // The first line of the copy gets another template, and the copy is marked changed.
  void editCopy(CopyType type, const std::string& funcName) {
    // The query is narrowed to one copy by its head's ID, and the record set opens on the first
    // line, so Edit changes that one: "wide" becomes funcName and "C 1s" stays. A copy of this
    // type must exist, since headId is dereferenced unchecked.
    auto lines = programDb->QueryDefs("qryExplistByExperiment");
    lines->Parameters("eparm")->Value(com::Variant(*WorkingCopies(programDb).headId(type)));
    auto rs = lines->OpenRecordset();
    rs->Edit();
    (*rs)["funcName"] = com::Variant(funcName);
    rs->Update();
    // The line was written directly to the table and not through the script, so the changed flag
    // is set by hand.
    script.MarkDirty(copyTypeName(type), true);
  }

  // The templates of a recipe's lines, in their order; one list per recipe of those names.
  static Rows recipes(const std::filesystem::path& path, const std::string& project, const std::string& experiment) {
    // Opened for this one reading, shared and read-only in the order of DAO's arguments, so
    // looking at the result cannot alter it.
    auto db = dao::DBEngine::instance().OpenDatabase(path.string(), false, true);
    Rows found;
    auto heads = db->QueryDefs("qryExperimentbyName");
    heads->Parameters("pparm")->Value(com::Variant(project));
    heads->Parameters("eparm")->Value(com::Variant(experiment));
    for (auto head = heads->OpenRecordset(); !head->Eof(); head->MoveNext()) {
      // Added before the lines are looked up, so a recipe without lines gives an empty list while
      // a missing recipe gives no list. Two recipes with the same names would give two lists,
      // which is how the tests tell a replaced recipe from a doubled one.
      found.emplace_back();
      for (auto& line : rows(*db, "qrytblExpList", {"experimentlink", "funcName"}))
        if (line[0] == (*head)["ID"].Value().toString()) found.back().push_back(line[1]);
    }
    return found;
  }

  // Each working copy as name, IsRunning, islast, IsDirty.
  Rows heads() { return rows(*programDb, "qrytblExperiment", {"experiment name", "IsRunning", "islast", "IsDirty"}); }
  // Keeps three cases apart as text: "none" when there is no copy of the type, "Null" for a Null
  // field, and otherwise the value, with flags as "True" or "False".
  std::string field(CopyType type, const char* name) {
    const auto value = WorkingCopies(programDb).headField(type, name);
    return !value ? "none" : value->isNull() ? "Null" : value->toString();
  }
  // Every row of both script tables of a database, to see that a failure left it as it was.
  static Rows contents(const std::filesystem::path& path) {
    // IDs and links are among the columns, so rows deleted and written again under new IDs count
    // as a difference. Columns not named here, such as allowtosave, are not compared.
    auto db = dao::DBEngine::instance().OpenDatabase(path.string(), false, true);
    Rows all = rows(*db, "qrytblExperiment", {"ID", "project name", "experiment name", "experiment desc", "IsDirty"});
    for (auto& line : rows(*db, "qrytblExpList", {"ID", "experimentlink", "Sort", "funcName"})) all.push_back(line);
    return all;
  }
  // The engine refuses a statement beneath the data layer, or no longer.
  static void refuse(const std::filesystem::path& path, const std::string& when) {
    // The argument completes the statement: "BEFORE INSERT ON tblExpList" makes each insert into
    // that table fail. ABORT undoes the failing statement but leaves an open transaction open, so
    // taking back the earlier steps is left to the code under test. The trigger has a fixed name,
    // so a database holds one at a time and it must be dropped before the next.
    beneath(path, "CREATE TRIGGER refuse " + when + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  // Covers the project and program databases, not otherPath. A refusal set there has to be dropped
  // by its test.
  void allowAll() {
    for (const auto& path : {projectPath, programPath}) beneath(path, "DROP TRIGGER IF EXISTS refuse");
  }
  // Uses a SQLite connection of its own, past the data layer. It returns void because the ASSERT
  // macros leave the function with a plain return; the caller carries on after such a failure.
  static void beneath(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  // The ID of the head the form's record set stands on. Compared with headId(Normal), it shows
  // that the form has moved to the new copy and not stayed on the old one.
  long shownHead() const { return form.ExperimentRS.Recordset()->Fields("ID")->Value().toLong(); }

  const std::filesystem::path otherPath;
  // The order of these members matters: script is constructed with host, holds the address of
  // window and is bound to form. Members are destroyed last to first, so form goes before script,
  // and script before the host and window it was given.
  vorncore::testing::RecordingScriptHost host;
  vorncore::testing::RecordingMainWindow window;
  VornScript script{host};
  testing::ScriptForm form;
};

// LoadScript

TEST_F(RecipeTest, ALoadMakesTheNormalCopyTheLastRunCopyAndShowsTheRecipeAsTheNewNormalCopy) {
  ASSERT_EQ(heads(), (Rows{{"Depth", "True", "False", "False"}}));
  ui::ScriptedDialogs dialogs;
  // Here false forbids saving the copy, and the last argument names an owner that is recorded as
  // experimentloc in place of the source database. That path need not exist for the load to
  // succeed.
  script.LoadScript(projectPath.string(), "Steel", "Other", false, "/elsewhere.mdb");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(heads(), (Rows{{"Depth", "False", "True", "False"}, {"Other", "True", "False", "False"}}));
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), "/elsewhere.mdb");
  EXPECT_EQ(field(CopyType::Normal, "allowtosave"), "False");
  EXPECT_EQ(shownHead(), *WorkingCopies(programDb).headId(CopyType::Normal));
  EXPECT_EQ(form.sheet.textAt(1, 2), "Etch");
  // Without an owner the copy belongs to the database it came from.
  script.LoadScript(projectPath.string(), "Steel", "Depth", true);
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), projectPath.string());
  // Still two copies after a further load: Other has moved from Normal to Last Run, and the Depth
  // copy that was the Last Run before is gone.
  EXPECT_EQ(heads(), (Rows{{"Other", "False", "True", "False"}, {"Depth", "True", "False", "False"}}));
}

TEST_F(RecipeTest, OnlyAChangedCopyThatMayBeSavedIsOffered) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  // Each preparation takes away one condition for the offer: the changed flag, the permission to
  // save, a flag that is not Null, or the copy itself. A Null flag counts as unchanged.
  const Case cases[] = {
      {"unchanged", [] {}},
      {"changed, not to be saved",
       [&] {
         programDb->Execute("UPDATE tblExperiment SET allowtosave = False");
         editCopy(CopyType::Normal, "edited");
       }},
      {"changed flag Null", [&] { programDb->Execute("UPDATE tblExperiment SET IsDirty = Null"); }},
      {"no Normal copy", [&] { script.clearLocalScripts(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the starting state back for each case. The previous pass left an unchanged Other as the
    // Normal copy, so this load raises no offer, and passing true restores the permission that the
    // second case removed.
    script.LoadScript(projectPath.string(), "Steel", "Depth", true);
    c.prepare();
    ui::ScriptedDialogs dialogs;
    script.LoadScript(projectPath.string(), "Steel", "Other", true);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Other");
  }
}

TEST_F(RecipeTest, AChangedCopyIsSavedOverItsRecipeOnYesAndDroppedOnNo) {
  // Each pass starts from a fresh load of Steel/Depth and edits its first line, so the answer is
  // what differs. Either way the load goes on, and the copy of Depth becomes the Last Run copy.
  for (auto answer : {ui::vbNo, ui::vbYes}) {
    SCOPED_TRACE(answer);
    script.LoadScript(projectPath.string(), "Steel", "Depth", true);
    editCopy(CopyType::Normal, answer == ui::vbYes ? "saved" : "dropped");
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("The current script has been changed.  Would you like to update original recipe", answer);
    script.LoadScript(projectPath.string(), "Steel", "Other", true);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Other");
    EXPECT_EQ(field(CopyType::LastRun, "experiment name"), "Depth");
  }
  // One list means that the save replaced the recipe and did not add a second one under the same
  // names.
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth"), (Rows{{"saved", "C 1s"}}));
}

TEST_F(RecipeTest, YesSavesTheCopyOfTheSelectedTabAndItsRecipeLoadsAsANormalCopyOnly) {
  // Makes a Last Run copy from the Normal copy. Without it editCopy would find no head of that
  // type.
  script.Runcopy("Normal");
  editCopy(CopyType::LastRun, "run");
  editCopy(CopyType::Normal, "normal");
  // Tab 1 belongs to the Last Run copy. Both copies are now changed and differ in their first
  // line, "run" against "normal", so the recipe shows which one was saved.
  form.ScriptTab->select(1);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("The current script has been changed.", ui::vbYes);
  script.LoadScript(projectPath.string(), "Steel", "Other", true);
  EXPECT_EQ(dialogs.pending(), 0u);
  // The recipe now carries the Last Run copy's fields, its flag among them.
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth"), (Rows{{"run", "C 1s"}}));
  EXPECT_EQ(rows(*projectDb, "SELECT islast FROM tblExperiment WHERE [experiment name] = 'Depth'", {"islast"}),
            (Rows{{"True"}}));
  // The stored recipe now has islast set. Had the load taken that flag over, the new copy would be
  // a second Last Run copy; the heads must show it with IsRunning True and islast False instead.
  script.LoadScript(projectPath.string(), "Steel", "Depth", true);
  EXPECT_EQ(heads(), (Rows{{"Other", "False", "True", "False"}, {"Depth", "True", "False", "False"}}));
}

TEST_F(RecipeTest, ALoadWhoseSaveFailsOrWhoseSourceIsMissingChangesNothing) {
  editCopy(CopyType::Normal, "edited");
  const Rows before = heads();
  {
    // The copy names a database that is gone: the save fails.
    programDb->Execute("UPDATE tblExperiment SET experimentloc = '/gone.mdb'");
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("The current script has been changed.", ui::vbYes);
    // The failed save stops the load before the copies are touched: the heads stay as they were,
    // the changed flag included, so the edit is not lost.
    dialogs.expectMsgBox("The Normal script could not be saved.  Action aborted.", ui::vbOK);
    script.LoadScript(projectPath.string(), "Steel", "Other", true);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(heads(), before);
  }
  // With the flag cleared, the loads below raise no offer and get as far as the source itself. The
  // snapshot is taken anew because the flag is part of it.
  programDb->Execute("UPDATE tblExperiment SET IsDirty = False");
  const Rows clean = heads();
  // A recipe not found in a database that opens ends quietly with nothing changed, whereas a
  // database that cannot be opened ends in a ComError.
  script.LoadScript(projectPath.string(), "Steel", "Nowhere", true);
  EXPECT_EQ(heads(), clean);
  try {
    script.LoadScript((machineRootPath() / "missing.mdb").string(), "Steel", "Other", true);
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_NE(std::string(e.what()).find("Could not open script Other in database"), std::string::npos);
  }
  EXPECT_EQ(heads(), clean);
  // A failure while the lines are copied takes the whole load back.
  refuse(programPath, "BEFORE INSERT ON tblExpList");
  // The refusal strikes the lines, yet the heads must be unchanged too: the old copy stays the
  // Normal copy and no head without lines is left behind.
  EXPECT_THROW(script.LoadScript(projectPath.string(), "Steel", "Other", true), std::exception);
  EXPECT_EQ(heads(), clean);
}

// savelastScript

TEST_F(RecipeTest, SavingReplacesTheRecipeByTheCopyAndMarksItUnchanged) {
  editCopy(CopyType::Normal, "edited");
  // With its recipe gone, the first save has nothing to replace and writes the recipe new. The
  // second save finds that recipe and replaces it. Both must leave exactly one list.
  projectDb->Execute("DELETE FROM tblExperiment WHERE [experiment name] = 'Depth'");
  ui::ScriptedDialogs dialogs;
  EXPECT_TRUE(script.savelastScript("normal"));
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth"), (Rows{{"edited", "C 1s"}}));
  editCopy(CopyType::Normal, "again");
  EXPECT_TRUE(script.savelastScript("Normal"));
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth"), (Rows{{"again", "C 1s"}}));
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "False");
  // Last Run is a known type that has no copy yet, which gives false; a name that is no type
  // throws. SaveScriptAs differs here, as it returns false for both.
  EXPECT_FALSE(script.savelastScript("Last Run"));
  EXPECT_THROW(script.savelastScript("Bogus"), std::invalid_argument);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(RecipeTest, ACopySavedWithDataIsNotSavedOverARecipe) {
  editCopy(CopyType::Normal, "edited");
  // The location points to a missing database on purpose: the box about the Experiment list must
  // still be the one that comes, so the refusal precedes any attempt to open the target.
  programDb->Execute("UPDATE tblExperiment SET savedscannedscript = True, experimentloc = '/gone.mdb'");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("You may not save a recipe from the Experiment list.  Use Save AS function to save this script.",
                       ui::vbOK);
  EXPECT_FALSE(script.savelastScript("Normal"));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
}

TEST_F(RecipeTest, AFailedSaveLeavesBothDatabasesAsTheyWere) {
  // One save writes to two databases, the recipe to one and the copy's flag to the other. Each
  // failure strikes one of them, and neither may keep its part of the work.
  const std::pair<const char*, std::function<void()>> failures[] = {
      {"a recipe line refused", [&] { refuse(projectPath, "BEFORE INSERT ON tblExpList"); }},
      {"the copy's flag refused", [&] { refuse(programPath, "BEFORE UPDATE ON tblExperiment"); }},
  };
  for (const auto& [what, inject] : failures) {
    SCOPED_TRACE(what);
    editCopy(CopyType::Normal, "edited");
    // Taken after the edit and before the trigger is set, so the state to be kept is the edited
    // copy with its flag still True.
    const Rows recipeBefore = contents(projectPath), programBefore = contents(programPath);
    inject();
    EXPECT_THROW(script.savelastScript("Normal"), std::exception);
    EXPECT_EQ(contents(projectPath), recipeBefore);
    EXPECT_EQ(contents(programPath), programBefore);
    allowAll();
  }
}

// ChangeScriptName

TEST_F(RecipeTest, ARenameChangesTheCopyAndItsRecipeAndMarksTheCopyChanged) {
  struct Case {
    const char* code;
    const char* field;
    const char* name;
  };
  // The codes choose the column and are not bound to one letter case. The renames build on each
  // other: Steel/Depth becomes Iron/Depth, then Iron/Deep, and the last pass changes the
  // description, so the recipe is looked up under Iron/Deep afterwards.
  const Case cases[] = {
      {"Proj", "project name", "Iron"}, {"exp", "experiment name", "Deep"}, {"comment", "experiment desc", "about it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Cleared on each pass, so that a True afterwards comes from this rename and not from an
    // earlier one.
    programDb->Execute("UPDATE tblExperiment SET IsDirty = False");
    ui::ScriptedDialogs dialogs;
    EXPECT_TRUE(script.ChangeScriptName("Normal", c.code, c.name));
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(field(CopyType::Normal, c.field), c.name);
    EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
  }
  EXPECT_EQ(recipes(projectPath, "Iron", "Deep"), (Rows{{"wide", "C 1s"}}));
  EXPECT_EQ(rows(*projectDb, "SELECT [experiment desc] FROM tblExperiment WHERE [project name] = 'Iron'",
                 {"experiment desc"}),
            (Rows{{"about it"}}));
  // Another code names nothing, yet the copy counts as changed.
  programDb->Execute("UPDATE tblExperiment SET IsDirty = False");
  EXPECT_TRUE(script.ChangeScriptName("Normal", "Colour", "red"));
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
  // Without its recipe the copy alone is renamed.
  projectDb->Execute("DELETE FROM tblExperiment WHERE [project name] = 'Iron'");
  EXPECT_TRUE(script.ChangeScriptName("Normal", "Exp", "Alone"));
  EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Alone");
}

TEST_F(RecipeTest, ARenameOntoAnotherRecipesNamesOrThatFailsChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> inject;
    const char* name;
  };
  // The first case fails because Steel/Other is taken. "Free" is a name no recipe has, so in the
  // other two cases the refused update is the one thing that can fail, once in each database.
  const Case cases[] = {
      // Letter case does not make the names another pair.
      {"names of another recipe", [] {}, "OTHER"},
      {"the recipe refused", [&] { refuse(projectPath, "BEFORE UPDATE ON tblExperiment"); }, "Free"},
      {"the copy refused", [&] { refuse(programPath, "BEFORE UPDATE ON tblExperiment"); }, "Free"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows recipeBefore = contents(projectPath), programBefore = contents(programPath);
    c.inject();
    ui::ScriptedDialogs dialogs;
    // The expected text stops at the opening quote because the error that follows differs from
    // case to case.
    dialogs.expectMsgBox("An error occured during the name change operation.  The error was '", ui::vbOK);
    EXPECT_FALSE(script.ChangeScriptName("Normal", "Exp", c.name));
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(contents(projectPath), recipeBefore);
    EXPECT_EQ(contents(programPath), programBefore);
    allowAll();
  }
  // Had the first case gone through, two recipes would share these names and the count would be 2.
  EXPECT_EQ(recipes(projectPath, "Steel", "Other").size(), 1u);
  // Its own names in other letters are no other recipe's.
  EXPECT_TRUE(script.ChangeScriptName("Normal", "Exp", "DEPTH"));
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth").size(), 1u);
}

TEST_F(RecipeTest, ACopySavedWithDataIsNotRenamed) {
  programDb->Execute("UPDATE tblExperiment SET savedscannedscript = True");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("You may not rename a script that was saved with an experiment. Action aborted.", ui::vbOK);
  EXPECT_FALSE(script.ChangeScriptName("Normal", "Exp", "New"));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Depth");
  // There is no copy of this name, so the rename returns false before any question of saved data,
  // and without a box.
  EXPECT_FALSE(script.ChangeScriptName("Quick", "Exp", "New"));
}

// SaveScriptAs, SaveSciptTypeAs, SaveLastScriptAs

TEST_F(RecipeTest, SavingAsWritesTheRecipeIntoTheTargetWhichBecomesTheCurrentProject) {
  // Puts a recipe into the target under the names used below, in other letter case, so the save
  // meets an existing recipe; the single list expected afterwards holds none of its "old" line.
  addRecipe(*dao::DBEngine::instance().OpenDatabase(otherPath.string()), "iron", "DEEP", {{"Etch", "old", {}, {}}});
  editCopy(CopyType::Normal, "edited");
  // Gives the script a tree node for Iron to find once the project is loaded; selecting it appears
  // as "TreeView1Selected 1" in the calls below.
  window.tree = {{"PIron", "Iron", 0, 1, false}};
  // The copy's name is accepted in any case and the blanks around the project name are removed: "
  // Iron " is stored as "Iron".
  ASSERT_TRUE(script.SaveScriptAs("NORMAL", otherPath.string(), "  Iron ", "Deep", "new one"));
  EXPECT_EQ(recipes(otherPath, "Iron", "Deep"), (Rows{{"edited", "C 1s"}}));
  // The order is part of what is checked: the project is loaded first, then its tree is read and
  // the node selected, and the views are refreshed last.
  EXPECT_EQ(window.calls(), (Names{"LoadProject " + otherPath.string(), "TreeView1", "TreeView1Selected 1",
                                   "RecipeView 0", "fillList"}));
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), otherPath.string());
  EXPECT_EQ(field(CopyType::Normal, "project name"), "Iron");
  EXPECT_EQ(field(CopyType::Normal, "experiment desc"), "new one");
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "False");
  EXPECT_EQ(script.RemoteDB()->Name(), otherPath.string());
  // The recipe it came from is untouched.
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth"), (Rows{{"wide", "C 1s"}}));
}

TEST_F(RecipeTest, SavingAsIsRefusedWithoutACopyOrNamesAndKeepsTheCopyChangedWhenTheProjectDoesNotLoad) {
  editCopy(CopyType::Normal, "edited");
  // These four are turned down before the window is called or the target written: two names
  // without a copy, a project name of blanks, which counts as empty, and an empty recipe name.
  EXPECT_FALSE(script.SaveScriptAs("Quick", otherPath.string(), "Iron", "Deep", ""));
  EXPECT_FALSE(script.SaveScriptAs("Bogus", otherPath.string(), "Iron", "Deep", ""));
  EXPECT_FALSE(script.SaveScriptAs("Normal", otherPath.string(), " ", "Deep", ""));
  EXPECT_FALSE(script.SaveScriptAs("Normal", otherPath.string(), "Iron", "", ""));
  EXPECT_TRUE(window.calls().empty());
  EXPECT_TRUE(recipes(otherPath, "Iron", "Deep").empty());
  window.answers["LoadProject"] = false;
  EXPECT_FALSE(script.SaveScriptAs("Normal", otherPath.string(), "Iron", "Deep", ""));
  // The failed load is the last call, so the tree is not touched. The copy also keeps its flag and
  // its old location, and can still be saved again.
  EXPECT_EQ(window.calls(), (Names{"LoadProject " + otherPath.string()}));
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), projectPath.string());
}

TEST_F(RecipeTest, SaveAsOffersTheCopysRecipeAgainAfterAFailedSave) {
  editCopy(CopyType::Normal, "edited");
  window.answers["frmSaveRecipeAs"] = short(1);
  window.answers["frmSaveRecipeAs.recipe"] = " ";
  ui::ScriptedDialogs dialogs;
  // The form answers 1, save, but its recipe name is blank, so the save fails. Yes opens the form
  // again, the second failure is answered No, and the closing box follows: two forms and three
  // boxes.
  dialogs.expectMsgBox(kRetry, ui::vbYes).expectMsgBox(kRetry, ui::vbNo).expectMsgBox(kAborted, ui::vbOK);
  script.SaveSciptTypeAs("Normal");
  EXPECT_EQ(dialogs.pending(), 0u);
  // Both times the form is opened with the copy's own path, names and description, not with the
  // blank name entered the first time.
  const std::string asked = "frmSaveRecipeAs " + projectPath.string() + " Steel Depth about Depth";
  EXPECT_EQ(window.calls(), (Names{asked, asked}));
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");

  // Saved where the operator said.
  window.clearCalls();
  // This answer is the path of the target database, not a project name. The recipe keeps the
  // copy's project, so it is found under Steel in the other file.
  window.answers["frmSaveRecipeAs.project"] = otherPath.string();
  window.answers["frmSaveRecipeAs.recipe"] = "Copy";
  script.SaveSciptTypeAs("normal");
  EXPECT_EQ(recipes(otherPath, "Steel", "Copy"), (Rows{{"edited", "C 1s"}}));
  EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Copy");
  // Cancel saves nothing.
  editCopy(CopyType::Normal, "later");
  window.answers["frmSaveRecipeAs"] = short(3);
  window.answers["frmSaveRecipeAs.recipe"] = "Third";
  script.SaveSciptTypeAs("Normal");
  EXPECT_TRUE(recipes(otherPath, "Steel", "Third").empty());
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
}

TEST_F(RecipeTest, SaveLastScriptAsAsksBeforeItReplacesARecipe) {
  editCopy(CopyType::Normal, "edited");
  // CurrentProject supplies the database to save into, while category supplies the project name.
  // Together with the recipe name they point at Steel/Other, which already exists.
  window.answers["CurrentProject"] = projectPath.string();
  window.answers["frmSaveExp.category"] = "Steel";
  window.answers["frmSaveExp.recipe"] = "Other";
  const Rows before = contents(projectPath);
  {
    ui::ScriptedDialogs dialogs;
    // After No the form's names are dropped too: the project database is unchanged and the copy
    // stays marked as changed.
    dialogs.expectMsgBox("The experiment already exist in the target database.  Do you want to over write it?",
                         ui::vbNo);
    script.SaveLastScriptAs();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(contents(projectPath), before);
    EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
  }
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Do you want to over write it?", ui::vbYes);
  script.SaveLastScriptAs();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(recipes(projectPath, "Steel", "Other"), (Rows{{"edited", "C 1s"}}));
  EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Other");
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "False");
  EXPECT_EQ(window.calls().front(), "CurrentProject");
  // The text ends in blanks: the form is given the target's path but no names to start from.
  EXPECT_EQ(window.calls()[1], "frmSaveExp " + projectPath.string() + "  ");
  // A recipe needs its names.
  window.answers["frmSaveExp.recipe"] = "";
  // Here an empty name throws, unlike in SaveScriptAs, which returns false for it.
  EXPECT_THROW(script.SaveLastScriptAs(), std::invalid_argument);
}

// SavedirtyScripts, SavedirtyScript

class SaveChanged : public RecipeTest {
 protected:
  // The update has no condition, so both copies lose their description. Tests can then see what a
  // save puts in its place.
  SaveChanged() {
    script.Runcopy("Normal");
    programDb->Execute("UPDATE tblExperiment SET [experiment desc] = Null");
  }
};

TEST_F(SaveChanged, EachAnswerOfTheOfferToSaveBothCopies) {
  struct Case {
    const char* what;
    bool lastRunChanged;
    short answer;
    bool goOn;
    Names asked;
    const char* normalDirty;
  };
  const std::string normal =
      "frmSaveRecipe The recipe defined below has changed " + projectPath.string() + " Steel Depth";
  // The answer 1 saves, 2 continues without saving and 3 cancels, which makes the result false and
  // skips the second offer. Both texts of the last case are equal because the Last Run copy was
  // made from the Normal one and names the same recipe. Continue leaves the flag set here, while
  // SavedirtyScript clears it.
  const Case cases[] = {
      {"save the Normal copy", false, 1, true, {normal}, "False"},
      {"continue", false, 2, true, {normal}, "True"},
      {"cancel: the Last Run copy is not offered", true, 3, false, {normal}, "True"},
      {"continue with both", true, 2, true, {normal, normal}, "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both flags are set on each pass, since the pass before may have saved one copy or left the
    // other changed.
    script.MarkDirty("Normal", true);
    script.MarkDirty("Last Run", c.lastRunChanged);
    window.clearCalls();
    window.answers["frmSaveRecipe"] = c.answer;
    EXPECT_EQ(script.SavedirtyScripts(), c.goOn);
    Names asked;
    // Saving calls the window for other things as well, such as loading the project, so only calls
    // that begin with the form's name are kept. rfind with position 0 tests just the beginning.
    for (const auto& call : window.calls())
      if (call.rfind("frmSaveRecipe", 0) == 0) asked.push_back(call);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(field(CopyType::Normal, "IsDirty"), c.normalDirty);
  }
  // Nothing changed: nothing asked.
  programDb->Execute("UPDATE tblExperiment SET IsDirty = Null");
  window.clearCalls();
  EXPECT_TRUE(script.SavedirtyScripts());
  EXPECT_TRUE(script.SavedirtyScript("Normal"));
  EXPECT_TRUE(window.calls().empty());
}

TEST_F(SaveChanged, AnEmptyDescriptionIsSavedAsNaForTheNormalCopyOnly) {
  window.answers["frmSaveRecipe"] = short(1);
  window.answers["frmSaveRecipe.project"] = otherPath.string();
  window.answers["frmSaveRecipe.recipe"] = "Saved";
  // Both passes save as "Saved" in the same file, and the second replaces the recipe of the first.
  // The table therefore has one row each time, described as "NA" for the Normal copy and as empty
  // for the Last Run copy.
  for (const char* type : {"Normal", "Last Run"}) {
    SCOPED_TRACE(type);
    // Clears both flags before one is set, so a pass offers one copy and the saved row can come
    // from no other.
    programDb->Execute("UPDATE tblExperiment SET IsDirty = False");
    script.MarkDirty(type, true);
    EXPECT_TRUE(script.SavedirtyScripts());
    const auto saved = rows(*dao::DBEngine::instance().OpenDatabase(otherPath.string(), false, true),
                            "qrytblExperiment", {"experiment desc"});
    EXPECT_EQ(saved, (Rows{{std::string(type) == "Normal" ? "NA" : ""}}));
  }
}

TEST_F(SaveChanged, AFailedSaveIsOfferedAgainUntilTheOperatorGivesUp) {
  script.MarkDirty("Last Run", true);
  window.answers["frmSaveRecipe"] = short(1);
  window.answers["LoadProject"] = false;
  ui::ScriptedDialogs dialogs;
  // The form answers save each time and the project refuses to load. Yes leads to a second
  // attempt, No to the closing box, and the copy stays marked as changed.
  dialogs.expectMsgBox("Saving the Last Run table was not successful.  Would you like to try again?", ui::vbYes)
      .expectMsgBox("Saving the Last Run table was not successful.", ui::vbNo)
      .expectMsgBox(kAborted, ui::vbOK);
  script.MarkDirty("Normal", false);
  EXPECT_FALSE(script.SavedirtyScripts());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(field(CopyType::LastRun, "IsDirty"), "True");
}

TEST_F(SaveChanged, OneCopyIsOfferedUnderItsOwnCaptionAndContinueClearsItsFlag) {
  script.MarkDirty("Last Run", true);
  window.answers["frmSaveRecipe"] = short(2);
  EXPECT_TRUE(script.SavedirtyScript("last run"));
  // The blanks after the caption stand where SavedirtyScripts passes the database and the names;
  // this offer passes none.
  EXPECT_EQ(window.calls(), (Names{"frmSaveRecipe The script in Last Run is to be saved.   "}));
  EXPECT_EQ(field(CopyType::LastRun, "IsDirty"), "False");
  window.clearCalls();
  // The cleared flag is what makes the second call return true without opening the form.
  EXPECT_TRUE(script.SavedirtyScript("Last Run"));
  EXPECT_TRUE(window.calls().empty());

  script.MarkDirty("Normal", true);
  window.answers["frmSaveRecipe"] = short(3);
  EXPECT_FALSE(script.SavedirtyScript("Normal"));
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "True");
  // Saved under the copy's own recipe, whatever the dialog's fields say.
  window.answers["frmSaveRecipe"] = short(1);
  window.answers["frmSaveRecipe.recipe"] = "Typed";
  EXPECT_TRUE(script.SavedirtyScript("Normal"));
  // Still one recipe under the copy's own names: the save replaced it and disregarded "Typed". The
  // empty description is set to "NA" in the copy as well.
  EXPECT_EQ(recipes(projectPath, "Steel", "Depth").size(), 1u);
  EXPECT_EQ(field(CopyType::Normal, "experiment desc"), "NA");
  EXPECT_EQ(field(CopyType::Normal, "IsDirty"), "False");
}

TEST_F(SaveChanged, ACopyWithoutItsDatabaseOrNamesEndsWithTheMessage) {
  for (const char* column : {"experimentloc", "[experiment name]"}) {
    SCOPED_TRACE(column);
    programDb->Execute(std::string("UPDATE tblExperiment SET IsDirty = True, ") + column + " = Null");
    window.answers["frmSaveRecipe"] = short(1);
    ui::ScriptedDialogs dialogs;
    // No offer to try again comes first, unlike in the failed save through SavedirtyScripts.
    dialogs.expectMsgBox(kAborted, ui::vbOK);
    EXPECT_FALSE(script.SavedirtyScript("Normal"));
    EXPECT_EQ(dialogs.pending(), 0u);
  }
}

// Scripts saved with data

class SavedWithData : public RecipeTest {
 protected:
  SavedWithData() {
    script.Runcopy("Normal");
    // The counter has gone past the last row: a prediction of the next ID would be wrong.
    auto other = dao::DBEngine::instance().OpenDatabase(otherPath.string());
    // Only the second row is deleted. If the two had IDs 1 and 2, the highest row would now be 1
    // but the next ID 3, so an ID guessed as highest plus one would give 2.
    addRecipe(*other, "Old", "one", {}, "tblSavedExperiment", "tblSavedExpList");
    const long gone = addRecipe(*other, "Old", "two", {}, "tblSavedExperiment", "tblSavedExpList");
    other->Execute("DELETE FROM tblSavedExperiment WHERE ID = " + std::to_string(gone));
    nextId = gone + 1;
  }

  // Stores the Last Run copy of Steel/Depth in the other database under the data set's names, Data
  // and Run 1, and returns the ID of the saved row.
  long addCopy() {
    return script.AddScriptcopy(programPath.string(), "Steel", "Depth", otherPath.string(), "Data", "Run 1", "first");
  }
  // Each saved copy as ID, its names, the recipe's names and its lines' templates.
  Rows saved() {
    auto db = dao::DBEngine::instance().OpenDatabase(otherPath.string(), false, true);
    Rows found = rows(*db, "qrytblSavedExperimentOnly",
                      {"ID", "cproject name", "cexperiment name", "ccomment", "project name", "experiment name"});
    // Templates are appended after the six columns, so the length of a row depends on its number
    // of lines: a copy of Steel/Depth gives eight entries and a copy without lines gives six.
    for (auto& head : found)
      for (auto& line : rows(*db, "qrytblsavedexplist", {"experimentlink", "funcName"}))
        if (line[0] == head[0]) head.push_back(line[1]);
    return found;
  }
  // The error that an operation ends with: number, source and the start of its text.
  static std::tuple<long, std::string, std::string> failure(const std::function<void()>& operation,
                                                            std::size_t textLength) {
    // Another kind of exception passes through and fails the test. Success returns number 0 and
    // "no error", which matches none of the expected errors. The text is cut to the given length
    // because the engine's own message may follow the fixed part.
    try {
      operation();
    } catch (const com::ComError& e) { return {e.vbNumber(), e.source(), e.description().substr(0, textLength)}; }
    return {0, "", "no error"};
  }

  long nextId = 0;
};

TEST_F(SavedWithData, TheLastRunCopyIsStoredUnderTheCounterItGets) {
  const auto before = saved();
  const long id = addCopy();
  EXPECT_EQ(id, nextId + 0);
  auto after = saved();
  ASSERT_EQ(after.size(), before.size() + 1);
  // The row carries both pairs of names, those of the data set and those of the recipe, followed
  // by the templates of the copied lines.
  EXPECT_EQ(after.back(), (Names{std::to_string(id), "Data", "Run 1", "first", "Steel", "Depth", "wide", "C 1s"}));
  // Names of no Last Run copy store nothing.
  EXPECT_EQ(script.AddScriptcopy(programPath.string(), "Steel", "Other", otherPath.string(), "D", "R", ""), 0);
  EXPECT_EQ(saved(), after);
}

TEST_F(SavedWithData, AFailedStoreIsError10509AndStoresNothing) {
  const std::string text = "An error occured trying to add a script copy.  The error was:";
  const auto before = saved();
  {
    // A saved line refused while the lines are copied.
    refuse(otherPath, "BEFORE INSERT ON tblSavedExpList");
    EXPECT_EQ(failure([&] { addCopy(); }, text.size()), std::make_tuple(10509L, std::string("Plotwise"), text));
    EXPECT_EQ(saved(), before);
    // Dropped by hand because allowAll does not reach this database; left in place, it would also
    // refuse the store tried below.
    beneath(otherPath, "DROP TRIGGER refuse");
  }
  // A field of the saved table that the working copies lack.
  {
    // Storing needs a source for each field of the saved table, so a field added only there makes
    // it fail. Loading goes the other way and ignores such a field.
    auto db = dao::DBEngine::instance().OpenDatabase(otherPath.string());
    auto heads = db->TableDefs("tblSavedExperiment");
    heads->Fields().Append(heads->CreateField("Extra", dao::dbText, 10));
  }
  EXPECT_EQ(failure([&] { addCopy(); }, text.size()), std::make_tuple(10509L, std::string("Plotwise"), text));
  EXPECT_EQ(saved(), before);
  // A length of 200 exceeds the whole message, so here the field's name is compared too.
  EXPECT_EQ(std::get<2>(failure([&] { addCopy(); }, 200)), text + "No field Extra to copy from");
}

TEST_F(SavedWithData, ASavedCopyLoadsAsTheNewNormalCopyThatMayNotBeSavedOverARecipe) {
  const long id = addCopy();
  // Removes the Last Run copy, so the one expected below can only be the former Normal copy, moved
  // over by the load.
  programDb->Execute("DELETE FROM tblExperiment WHERE islast = True");
  ui::ScriptedDialogs dialogs;
  EXPECT_EQ(script.LoadSavedScript(otherPath.string(), "Data", "Run 1"), 0);
  // Both copies are called Depth: the saved copy is looked up by its data names, but it keeps the
  // name of the recipe it was made from.
  EXPECT_EQ(heads(), (Rows{{"Depth", "False", "True", "False"}, {"Depth", "True", "False", "False"}}));
  EXPECT_EQ(field(CopyType::Normal, "savedscannedscript"), "True");
  EXPECT_EQ(field(CopyType::Normal, "allowtosave"), "False");
  // The link holds the ID of the saved row. RecordLastExp later uses it to find the row the copy
  // came from.
  EXPECT_EQ(field(CopyType::Normal, "explink"), std::to_string(id));
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), otherPath.string());
  EXPECT_EQ(shownHead(), *WorkingCopies(programDb).headId(CopyType::Normal));
  EXPECT_EQ(dialogs.pending(), 0u);

  // A saved field the working copies lack is left behind; the owner given is kept.
  {
    auto db = dao::DBEngine::instance().OpenDatabase(otherPath.string());
    auto heads = db->TableDefs("tblSavedExperiment");
    heads->Fields().Append(heads->CreateField("Extra", dao::dbText, 10));
  }
  script.LoadSavedScript(otherPath.string(), "Data", "Run 1", "/owner.mdb");
  EXPECT_EQ(field(CopyType::Normal, "experimentloc"), "/owner.mdb");

  const Rows kept = heads();
  script.LoadSavedScript(otherPath.string(), "Data", "Nothing");
  // Names that no saved copy has leave the copies alone without an error, as with a recipe that is
  // not found.
  EXPECT_EQ(heads(), kept);
  const auto error = failure([&] { script.LoadSavedScript("/nowhere.mdb", "Data", "Run 1"); }, 200);
  EXPECT_EQ(error,
            std::make_tuple(10509L, std::string("Load Script"),
                            std::string("Could not open script Run 1 in database /nowhere.mdb.  Action aborted.")));
  EXPECT_EQ(heads(), kept);
}

TEST_F(SavedWithData, TheScanInformationOfACopy) {
  window.answers["CurrentRunKind"] = "MRS";
  // With 0 the copy keeps its recipe's names and takes on the data set's. With 1, further below,
  // its recipe names are replaced by "ExpMode" and "None" and its description is emptied.
  window.answers["RecipeView"] = short(0);
  EXPECT_TRUE(script.SetLastScanInfo("normal", otherPath.string(), "Data", "Run 2", "second"));
  std::string path, project, experiment, description = "kept";
  EXPECT_TRUE(script.GetLastScanInfo("Normal", path, project, experiment, description));
  EXPECT_EQ((Names{path, project, experiment, description}), (Names{otherPath.string(), "Data", "Run 2", "second"}));
  EXPECT_EQ(field(CopyType::Normal, "Experiment Style"), "MRS");
  EXPECT_EQ(field(CopyType::Normal, "experiment name"), "Depth");
  // The copy keeps the row it was loaded from.
  EXPECT_EQ(field(CopyType::Normal, "explink"), field(CopyType::LastRun, "explink"));

  window.answers["RecipeView"] = short(1);
  EXPECT_TRUE(script.SetLastScanInfo("Last Run", otherPath.string(), "Data", "Run 2", "second"));
  EXPECT_EQ(field(CopyType::LastRun, "project name"), "ExpMode");
  EXPECT_EQ(field(CopyType::LastRun, "experiment name"), "None");
  EXPECT_EQ(field(CopyType::LastRun, "experiment desc"), "");

  EXPECT_FALSE(script.SetLastScanInfo("Quick", otherPath.string(), "D", "R", ""));
  EXPECT_FALSE(script.SetLastScanInfo("Bogus", otherPath.string(), "D", "R", ""));
  EXPECT_FALSE(script.GetLastScanInfo("Quick", path, project, experiment, description));
  // After a false result the caller's variables keep what they had; a Null comment, in contrast,
  // is a successful read and overwrites the description with empty text.
  EXPECT_EQ(path, otherPath.string());
  programDb->Execute("UPDATE tblExperiment SET ccomment = Null");
  EXPECT_TRUE(script.GetLastScanInfo("Normal", path, project, experiment, description));
  EXPECT_EQ(description, "");
}

TEST_F(SavedWithData, TheDataSetsNamesGoToTheLastRunCopyAndTheRowItCameFrom) {
  const Rows fields = {{"cproject name", "cexperiment name", "ccomment"}};
  auto names = [&](const std::filesystem::path& path, const std::string& table, const std::string& id) {
    auto db = dao::DBEngine::instance().OpenDatabase(path.string(), false, true);
    return rows(*db, "SELECT * FROM " + table + " WHERE ID = " + id, fields[0]);
  };
  // The copy's link to its source, which is the ID of Steel/Depth in the project database. The
  // checks below read that row directly.
  const std::string recipeId = field(CopyType::LastRun, "explink");
  script.RecordLastExp("Data", "Run 3", "third");
  EXPECT_EQ(names(projectPath, "tblExperiment", recipeId), (Rows{{"Data", "Run 3", "third"}}));
  EXPECT_EQ(field(CopyType::LastRun, "cexperiment name"), "Run 3");
  // Another recipe that has the ID in the database the data go to is not the copy's.
  auto other = dao::DBEngine::instance().OpenDatabase(otherPath.string());
  // Adds recipes until their IDs reach the one the copy is linked to, so the other database also
  // has a row with that number, though it belongs to a different recipe.
  while (addRecipe(*other, "Else", "where", {}) < std::stol(recipeId)) {}
  const Rows untouched = names(otherPath, "tblExperiment", recipeId);
  // Now the location and the link together would hit that unrelated row. Its names must stay as
  // they were, and only the copy takes the new ones.
  programDb->Execute("UPDATE tblExperiment SET experimentloc = '" + otherPath.string() + "'");
  script.RecordLastExp("Data", "Run 4", "");
  EXPECT_EQ(names(otherPath, "tblExperiment", recipeId), untouched);
  EXPECT_EQ(field(CopyType::LastRun, "cexperiment name"), "Run 4");

  // A copy loaded from a saved copy names that one.
  const long id = addCopy();
  script.LoadSavedScript(otherPath.string(), "Data", "Run 1");
  // RecordLastExp works on the Last Run copy, so the loaded copy has to be run first. Its link
  // then leads to the saved table instead of the recipe table.
  script.Runcopy("Normal");
  script.RecordLastExp("Data", "Run 5", "fifth");
  EXPECT_EQ(names(otherPath, "tblSavedExperiment", std::to_string(id)), (Rows{{"Data", "Run 5", "fifth"}}));
  // Without a database only the copy.
  programDb->Execute("UPDATE tblExperiment SET experimentloc = Null");
  script.RecordLastExp("Data", "Run 6", "");
  EXPECT_EQ(field(CopyType::LastRun, "cexperiment name"), "Run 6");
  // The saved row still shows Run 5 although the link is intact: without a location there is no
  // database to write to, so Run 6 goes to the copy alone.
  EXPECT_EQ(names(otherPath, "tblSavedExperiment", std::to_string(id)), (Rows{{"Data", "Run 5", "fifth"}}));
}

}  // namespace
}  // namespace vornscript

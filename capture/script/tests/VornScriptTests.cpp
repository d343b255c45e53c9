/*
 * Exercises a VornScript bound to a form of Qt widgets, with recipes held in a project database
 * and working copies in a program database. A typical test writes a recipe, loads it as a Normal
 * or Quick copy, and reads the result back from the form's data controls, the grid and the head
 * records, which must agree. Calls that reach the host are recorded and compared in order. Display
 * presets are checked against a table of widget states, and printing through a recording device or
 * scripted dialogs.
 */
#include "vornscript/VornScript.h"

#include <gtest/gtest.h>

#include <QTest>
#include <map>

#include "QtApplication.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "vornscripttesting/ScriptForm.h"
#include "com/ComError.h"
#include "ui/Printing.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "dao/Field.h"
#include "vorncoretesting/RecordingPorts.h"

namespace vornscript {
namespace {

using test::Line;

// A QWidget needs an existing QApplication, so the application comes in as a base class: bases are
// constructed before members, and form is a member holding widgets.
class VornScriptTest : public test::ScriptDatabasesTest, private test::WithApplication {
 protected:
  VornScriptTest() {
    form.bind(script, programDb);
    script.RemoteDB(projectDb);
  }

  // The copy is given no owner, so it records projectPath as its project; the GetLastNormalProject
  // checks depend on that. A recipe that is not found gives false, while a database that cannot be
  // opened throws.
  bool load(const std::string& experiment, const std::string& type = "Normal") {
    return script.LoadScriptType(projectPath.string(), "Steel", experiment, true, std::nullopt, type);
  }
  long shownHead() const { return form.ExperimentRS.Recordset()->Fields("ID")->Value().toLong(); }

  vorncore::testing::RecordingScriptHost host;
  VornScript script{host};
  testing::ScriptForm form;
};

// Shown and enabled state of each group: S shown, H hidden, E enabled, D disabled, - unchanged.
struct Expected {
  // The first character of each string is for shown and the second for enabled, so "SD" is shown
  // but disabled and "-D" disables without touching visibility.
  const char* grid;
  const char* editing;
  const char* run;
  const char* toggle;
  const char* scan;
  const char* options;
  const char* views;
  const char* captions;
};

class DisplayStates : public VornScriptTest {
 protected:
  DisplayStates() { form.bindPresetMembers(script); }

  // The keys must match those of the expected map in check, where a name without an entry makes
  // at() throw.
  std::map<std::string, std::vector<QWidget*>> groups() {
    auto& f = form;
    return {{"grid", {&f.Xscript}},
            {"editing", {&f.DupBtn, &f.UpBtn, &f.DownBtn, &f.NewBtn, &f.delBtn, &f.MUP, &f.MDN}},
            {"run", {&f.RunBtn, &f.RunFromBtn, &f.RunToEnd}},
            {"toggle", {&f.ToggleScriptBtn}},
            {"scan", {&f.PauseBtn, &f.Rewind, &f.cancelbtn}},
            {"options", {f.Appendchk.option(0), f.Appendchk.option(1)}},
            {"views", {f.RecipeView.option(0), f.RecipeView.option(1)}},
            {"captions", {&f.ExpNameLbl, &f.ScanComment, &f.ExpDesclbl, &f.ScanDescTxt, &f.ProjectLbl, &f.ProjectTxt}}};
  }

  // Works even while the form itself is not on the screen: setVisible(true) still clears a child's
  // own hidden flag, which is what isHidden reports.
  void setAll(bool shown, bool enabled) {
    for (auto& [name, widgets] : groups())
      for (QWidget* w : widgets) {
        w->setVisible(shown);
        w->setEnabled(enabled);
      }
  }

  // From both starting states, the operation leaves each group as expected.
  void check(const std::function<void()>& operation, const Expected& e) {
    const std::map<std::string, const char*> expected = {
        {"grid", e.grid}, {"editing", e.editing}, {"run", e.run},     {"toggle", e.toggle},
        {"scan", e.scan}, {"options", e.options}, {"views", e.views}, {"captions", e.captions}};
    // Both starting states are needed because of "-": a preset that wrongly sets a value equal to
    // the start would pass from one side and fail from the other.
    for (bool start : {true, false}) {
      setAll(start, start);
      operation();
      for (auto& [name, widgets] : groups()) {
        const std::string want = expected.at(name);
        for (QWidget* w : widgets) {
          SCOPED_TRACE(name + " from " + (start ? "shown" : "hidden"));
          // For "-D" from the shown and enabled start, shown stays true and enabled becomes false;
          // from the hidden start both come out false.
          const bool shown = want[0] == '-' ? start : want[0] == 'S';
          const bool enabled = want[1] == '-' ? start : want[1] == 'E';
          // isHidden is asked rather than isVisible, because isVisible is also false for a child
          // whose parent window is not on the screen.
          EXPECT_EQ(!w->isHidden(), shown);
          EXPECT_EQ(w->isEnabled(), enabled);
        }
      }
    }
  }
};

TEST_F(DisplayStates, EachOperationSetsItsGroupsAsTabled) {
  // SetScanning is handed this variable itself: flag = true is an lvalue, where a bare true would
  // be a temporary.
  bool flag = false;
  struct Case {
    const char* what;
    std::function<void()> operation;
    Expected expected;
  };
  // The rows of ScriptRunningNotDisplayedWScript and ScriptRunningDisp_ScriptHeld differ in one
  // place, the editing group, enabled in the former and disabled in the latter. ScriptEditingOnly
  // has the same row as ScriptState(true).
  const Case cases[] = {
      {"ScriptState True", [&] { script.ScriptState(true); }, {"--", "S-", "S-", "--", "--", "S-", "--", "--"}},
      {"ScriptState False", [&] { script.ScriptState(false); }, {"--", "H-", "H-", "--", "--", "H-", "--", "--"}},
      {"SetScanning True", [&] { script.SetScanning(flag = true); }, {"--", "--", "--", "--", "S-", "--", "-D", "--"}},
      {"SetScanning False",
       [&] { script.SetScanning(flag = false); },
       {"--", "--", "--", "--", "H-", "--", "-E", "--"}},
      {"EditingControl True", [&] { script.EditingControl(true); }, {"S-", "S-", "--", "--", "--", "--", "--", "--"}},
      {"EditingControl False", [&] { script.EditingControl(false); }, {"H-", "H-", "--", "--", "--", "--", "--", "--"}},
      {"ScriptEditingOnly", [&] { script.ScriptEditingOnly(); }, {"--", "S-", "S-", "--", "--", "S-", "--", "--"}},
      {"LaunchControls True", [&] { script.LaunchControls(true); }, {"--", "--", "SE", "--", "--", "S-", "--", "--"}},
      {"LaunchControls False", [&] { script.LaunchControls(false); }, {"--", "--", "SD", "--", "--", "H-", "--", "--"}},
      {"ScanControls True", [&] { script.ScanControls(true); }, {"--", "--", "--", "--", "S-", "--", "--", "--"}},
      {"ScanControls False", [&] { script.ScanControls(false); }, {"--", "--", "--", "--", "H-", "--", "--", "--"}},
      {"ScriptRunningDisplayed",
       [&] { script.ScriptRunningDisplayed(); },
       {"S-", "H-", "H-", "H-", "S-", "H-", "--", "-D"}},
      {"ScriptNotRunningDisplayed",
       [&] { script.ScriptNotRunningDisplayed(); },
       {"S-", "S-", "S-", "H-", "--", "--", "--", "-E"}},
      {"ScriptRunningNotDisplayedWScript",
       [&] { script.ScriptRunningNotDisplayedWScript(); },
       {"S-", "SE", "SD", "SE", "SE", "--", "--", "SD"}},
      {"ScriptRunningDisp_ScriptHeld",
       [&] { script.ScriptRunningDisp_ScriptHeld(); },
       {"S-", "SD", "SD", "SE", "SE", "--", "--", "SD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    check(c.operation, c.expected);
  }
}

TEST_F(VornScriptTest, TheScanningNoticeComesAfterTheChangesAndOnlyFromSetScanning) {
  std::vector<bool> seen;
  // The handler runs inside the notification, so it samples the widgets as the host would find
  // them. True means the scan buttons are already shown and the views already disabled.
  host.onEvent = [&] {
    seen.push_back(!form.PauseBtn.isHidden() && !form.cancelbtn.isHidden() && !form.RecipeView.option(0)->isEnabled() &&
                   !form.RecipeView.option(1)->isEnabled());
  };
  bool scanning = true;
  script.SetScanning(scanning);
  // ScanControls shows and hides the same buttons, but must not add an entry to the host's calls.
  script.ScanControls(true);
  script.ScanControls(false);
  scanning = false;
  script.SetScanning(scanning);
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"onsetscanning 1", "onsetscanning 0"}));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(VornScriptTest, TheCancelButtonRaisesTheRequestEvenWhenIdle) {
  for (bool scanning : {false, true}) {
    // Set directly instead of through SetScanning, which would notify the host and put extra
    // entries among the cancel requests compared below.
    script.inscan = scanning;
    form.cancelbtn.show();
    QTest::mouseClick(&form.cancelbtn, Qt::LeftButton);
  }
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"CancelScanRequest", "CancelScanRequest"}));
  // A button bound in its place takes over.
  QPushButton other("Cancel");
  // The old button must lose its connection here: its click adds nothing, and the click on the new
  // one brings the count from 2 to 3.
  script.cancelbtn(&other);
  form.cancelbtn.click();
  other.click();
  EXPECT_EQ(host.calls().size(), 3u);
}

TEST_F(VornScriptTest, PresetsPassOverMembersNeverBound) {
  VornScript bare{host};
  testing::ScriptForm bareForm;
  bareForm.bind(bare, programDb);
  bareForm.ToggleScriptBtn.hide();
  bare.ScriptRunningNotDisplayedWScript();
  bare.ScriptRunningDisplayed();
  EXPECT_TRUE(bareForm.ToggleScriptBtn.isHidden());
  EXPECT_FALSE(bareForm.Xscript.isHidden());
}

// The grid gives each line three rows and adds one end row: two lines take 2 * 3 + 1 = 7, one line
// takes 4 and three take 10. Line n starts at row 3 * (n - 1) + 1 and its function type stands one
// row lower, as "PT M" does at row 5.
const std::vector<Line> kRecipe = {
    {"Survey", "wide", {"Scans", "Positions"}, {"2", "1,3-5"}},
    {"PT M", "Table 1", {"Recipe", "Positions"}, {}},
};

TEST_F(VornScriptTest, ALoadedCopyIsShownInBothDataControlsAndTheGrid) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  ASSERT_TRUE(load("Depth"));
  EXPECT_EQ(form.ExperimentRS.Recordset()->Fields("experiment name")->Value().toString(), "Depth");
  EXPECT_EQ(shownHead(), *WorkingCopies(programDb).headId(CopyType::Normal));
  EXPECT_EQ(form.ExpListRS.Recordset()->Fields("experimentlink")->Value().toLong(), shownHead());
  EXPECT_EQ(form.sheet.MaxRows(), 7);
  EXPECT_EQ(form.sheet.textAt(1, 5), "PT M");
  EXPECT_EQ(script.gridState().ScriptRegionCount, 2);

  // The starting "kept" must be overwritten by the line's Positions value; its first value, ov1,
  // comes back as recipe and funcName as name.
  std::string list = "kept", name, recipe;
  EXPECT_EQ(script.ShowMeFuncType(list, name, recipe), "Survey");
  EXPECT_EQ(list, "1,3-5");
  EXPECT_EQ(name, "wide");
  EXPECT_EQ(recipe, "2");
  // The second line of kRecipe names its columns but has no values, so ShowMeFuncType finds
  // nothing there to return as recipe.
  form.ExpListRS.MoveNext();
  list = "kept";
  EXPECT_ANY_THROW(script.ShowMeFuncType(list, name, recipe)) << "ov1 is empty";
}

// A line added behind the grid shows once the grid is laid out again, on the screen too.
TEST_F(VornScriptTest, RefreshListLaysTheShownLinesOutAgain) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  ASSERT_TRUE(load("Depth"));
  form.resize(900, 500);
  form.Xscript.resize(880, 480);
  form.Xscript.show();
  form.show();
  // Written straight to the table, without going through the script. Sort 3 places the line after
  // the two of kRecipe.
  auto lines = programDb->OpenRecordset("tblExpList");
  lines->AddNew();
  (*lines)["experimentlink"] = com::Variant(shownHead());
  (*lines)["Sort"] = com::Variant(short{3});
  (*lines)["funcType"] = com::Variant("Etch");
  (*lines)["Cols"] = com::Variant(short{0});
  lines->Update();
  // The data control rereads its lines, and running the event loop gives a deferred layout its
  // chance; the grid must still count 7 rows.
  form.ExpListRS.Refresh();
  QApplication::processEvents();
  EXPECT_EQ(form.sheet.MaxRows(), 7) << "the grid is not laid out by the data control";

  script.RefreshList();
  QApplication::processEvents();
  EXPECT_EQ(form.sheet.MaxRows(), 10);
  EXPECT_EQ(script.gridState().ScriptRegionCount, 3);
  EXPECT_EQ(form.sheet.textAt(0, 7), "3");
  EXPECT_EQ(form.sheet.textAt(1, 8), "Etch");
  EXPECT_EQ(form.sheet.textAt(6, 10), "END");
  EXPECT_EQ(form.sheet.textAt(1, 5), "PT M") << "the lines before it stay";
  // The new region's row and the end line are on the screen, below the earlier regions.
  const QAbstractItemModel& shown = *form.Xscript.model();
  // The model counts cells from 0 where the sheet's text cells start at 1, so sheet cell (1, 8) is
  // model row 7, column 0, and (6, 10) is row 9, column 5.
  EXPECT_EQ(shown.rowCount(), 10);
  EXPECT_EQ(shown.data(shown.index(7, 0)).toString(), "Etch");
  EXPECT_EQ(shown.data(shown.index(9, 5)).toString(), "END");
  EXPECT_TRUE(form.Xscript.cellShown(1, 8));
  EXPECT_TRUE(form.Xscript.cellShown(6, 10));
  EXPECT_GT(form.Xscript.cellRect(6, 10).top(), form.Xscript.cellRect(1, 8).top());
  EXPECT_GT(form.Xscript.cellRect(1, 8).top(), form.Xscript.cellRect(1, 5).top());
}

// The two failures are told differently, by an exception for a database that cannot be opened and
// by false for a recipe it does not hold, but both must leave the shown copy in place.
TEST_F(VornScriptTest, AFailedLoadLeavesTheDataControlsAndTheGridAsTheyWere) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  ASSERT_TRUE(load("Depth"));
  const long head = shownHead();
  const long rows = form.sheet.MaxRows();
  try {
    script.LoadScriptType((machineRootPath() / "gone.mdb").string(), "Steel", "Depth", true, std::nullopt, "Normal");
    ADD_FAILURE() << "loaded from a missing database";
  } catch (const com::ComError& e) { EXPECT_EQ(e.vbNumber(), 10509); }
  EXPECT_FALSE(load("Absent"));
  EXPECT_EQ(shownHead(), head);
  EXPECT_EQ(form.sheet.MaxRows(), rows);
  EXPECT_TRUE(script.NormalExist());
}

TEST_F(VornScriptTest, ShowingACopyThatIsMissingChangesNothing) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  addRecipe(*projectDb, "Steel", "Quick one", {kRecipe[0]});
  ASSERT_TRUE(load("Depth"));
  ASSERT_TRUE(load("Quick one", "Quick"));
  const long quick = shownHead();
  // No Last Run copy exists until Runcopy makes one below, so this returns false and the Quick
  // copy stays on show.
  EXPECT_FALSE(script.LoadLastRun());
  EXPECT_EQ(shownHead(), quick);
  EXPECT_TRUE(script.LoadLast());
  EXPECT_EQ(form.sheet.MaxRows(), 7);
  EXPECT_TRUE(script.Runcopy("normal"));
  EXPECT_TRUE(script.LoadLastRun());
  EXPECT_EQ(script.LastRunRecipeName(), "Depth");
  EXPECT_TRUE(script.LoadLastQuick());
  EXPECT_EQ(shownHead(), quick);
  EXPECT_EQ(form.sheet.MaxRows(), 4);
}

class RefreshType : public VornScriptTest {
 protected:
  RefreshType() {
    addRecipe(*projectDb, "Steel", "Depth", kRecipe);
    EXPECT_TRUE(load("Depth"));
    // The working copy is changed: its first line and its flag.
    auto lines =
        programDb->OpenRecordset("SELECT * FROM tblExpList WHERE experimentlink = " +
                                 std::to_string(*WorkingCopies(programDb).headId(CopyType::Normal)) + " ORDER BY Sort");
    // Ordering by Sort puts the recordset on the first line, so the edit replaces "wide" and
    // leaves the second line alone.
    lines->Edit();
    (*lines)["funcName"] = com::Variant(std::string("edited"));
    lines->Update();
    script.MarkDirty("Normal", true);
  }
  // The Normal copy's head ID, changed flag and first line's template.
  std::tuple<long, bool, std::string> normal() {
    WorkingCopies copies(programDb);
    const long id = *copies.headId(CopyType::Normal);
    auto lines = programDb->OpenRecordset("SELECT * FROM tblExpList WHERE experimentlink = " + std::to_string(id) +
                                          " ORDER BY Sort");
    return {id, copies.headField(CopyType::Normal, "IsDirty")->toBool(), (*lines)["funcName"].Value().toString()};
  }
};

TEST_F(RefreshType, TheKindsCopyEqualsItsRecipeAgain) {
  const auto [before, dirty, name] = normal();
  ASSERT_TRUE(dirty);
  ASSERT_EQ(name, "edited");
  script.RefreshType("normal");
  const auto [after, dirtyAfter, nameAfter] = normal();
  // A new ID shows that the copy was made afresh from the recipe, not edited back into shape.
  EXPECT_NE(after, before);
  EXPECT_FALSE(dirtyAfter);
  EXPECT_EQ(nameAfter, "wide");
  EXPECT_EQ(script.GetLastNormalProject(), projectPath.string());
  EXPECT_TRUE(WorkingCopies(programDb).headField(CopyType::Normal, "allowtosave")->toBool());
}

TEST_F(RefreshType, WithoutItsCopyOrSourceTheCopyStays) {
  struct Case {
    const char* what;
    const char* kind;
    std::function<void()> prepare;
    bool told;
    bool fails;
  };
  // The order matters: the cases share one fixture, and the last two remove things for good, first
  // the recipe's row and then the database file. The Normal copy can survive all four because it
  // lives in the program database.
  const Case cases[] = {
      {"not a kind", "Bogus", [] {}, true, false},
      {"no copy of the kind", "Last Run", [] {}, true, false},
      {"the recipe is gone", "Normal",
       [&] { projectDb->Execute("DELETE FROM tblExperiment WHERE [experiment name] = 'Depth'"); }, false, false},
      {"the database is gone", "Normal", [&] { std::filesystem::rename(projectPath, projectPath.string() + ".gone"); },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = normal();
    c.prepare();
    ui::ScriptedDialogs dialogs;
    // A message box is expected where there is no copy to refresh. A missing recipe is passed over
    // in silence, and a missing database throws.
    if (c.told) dialogs.expectMsgBox("No script is in use.", ui::vbOK);
    if (c.fails) {
      try {
        script.RefreshType(c.kind);
        ADD_FAILURE() << "no error";
      } catch (const com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("Could not open script Depth in database"), std::string::npos);
      }
    } else {
      script.RefreshType(c.kind);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(normal(), before);
  }
}

TEST_F(VornScriptTest, QuestionsAboutTheCopies) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  // Given an owner, the copy reports "/owner.mdb" as its project instead of the database it was
  // read from.
  ASSERT_TRUE(script.LoadScriptType(projectPath.string(), "Steel", "Depth", true, "/owner.mdb", "Quick"));
  ASSERT_TRUE(load("Depth"));
  EXPECT_TRUE(script.NormalExist());
  EXPECT_FALSE(script.LastRunExist());
  EXPECT_EQ(script.ScriptCnt(), 2);
  EXPECT_EQ(script.GetLastNormalProject(), projectPath.string());
  EXPECT_EQ(script.GetLastQuickProject(), "/owner.mdb");
  EXPECT_EQ(script.GetLastRunProject(), "");
  EXPECT_EQ(script.GetCurrentScriptName(), "Depth");
  EXPECT_EQ(script.LastRunRecipeName(), "");
  // Four different letters, joined in order, show in one comparison that each argument kept its
  // value.
  std::string path = "p", project = "c", experiment = "e", saved = "s";
  script.GetLastRunScripDetails(path, project, experiment, saved);
  EXPECT_EQ(path + project + experiment + saved, "pces") << "left as passed without the copy";
  script.GetNormalScripDetails(path, project, experiment, saved);
  EXPECT_EQ(std::vector<std::string>({path, project, experiment, saved}),
            (std::vector<std::string>{projectPath.string(), "Steel", "Depth", "False"}));
  script.MarkLastScriptDirty();
  EXPECT_TRUE(WorkingCopies(programDb).headField(CopyType::Normal, "IsDirty")->toBool());
  // Clearing leaves not even the end row in the grid, hence 0 rows and not 1.
  script.clearLocalScripts();
  EXPECT_EQ(script.ScriptCnt(), 0);
  EXPECT_EQ(form.sheet.MaxRows(), 0);
}

TEST_F(VornScriptTest, PrintingTheGridCarriesTheNormalRecipeNameAndTheShownLines) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  addRecipe(*projectDb, "Steel", "Quick one", {kRecipe[0]});
  ASSERT_TRUE(load("Depth"));
  // Loaded second, so the Quick copy is on show while the Normal copy still exists; the print
  // takes its name from one and its lines from the other.
  ASSERT_TRUE(load("Quick one", "Quick"));
  ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 600);
  form.Xscript.setPrintDevice(&device);
  script.PrintScriptGrid();
  EXPECT_EQ(device.title(), "Depth") << "the Normal copy names the print, whichever copy is shown";
  std::vector<QString> texts;
  for (const ui::PrintRecord& record : device.records())
    if (record.kind == "text") texts.push_back(record.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Depth");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "END"), texts.end());
  EXPECT_EQ(form.sheet.PrintJobName(), "Depth");
}

TEST_F(VornScriptTest, PrintingWithoutADeviceShowsThePreviewThroughTheDialogService) {
  addRecipe(*projectDb, "Steel", "Depth", kRecipe);
  ASSERT_TRUE(load("Depth"));
  ui::ScriptedDialogs dialogs;
  bool shown = false;
  dialogs.expectForm("Depth", [&](ui::ModalDialog& preview) {
    shown = preview.isShown();
    preview.hide();
  });
  script.PrintScriptGrid();
  EXPECT_TRUE(shown);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(VornScriptTest, PrintingWithoutANormalCopyHasNoTitle) {
  addRecipe(*projectDb, "Steel", "Quick one", {kRecipe[0]});
  ASSERT_TRUE(load("Quick one", "Quick"));
  // A title left from an earlier print must not be reused when no Normal copy supplies a new one.
  form.sheet.PrintJobName("Earlier");
  ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 600);
  form.Xscript.setPrintDevice(&device);
  script.PrintScriptGrid();
  EXPECT_EQ(device.title(), "");
  ASSERT_FALSE(device.records().empty());
}

TEST_F(VornScriptTest, WithoutAProgramDatabaseTheQuestionsGiveNothing) {
  // Never bound to a form or a database. The questions answer false, 0 or an empty string and
  // leave their arguments as passed, while Init throws.
  VornScript bare{host};
  EXPECT_FALSE(bare.NormalExist());
  EXPECT_FALSE(bare.LastRunExist());
  EXPECT_EQ(bare.ScriptCnt(), 0);
  EXPECT_EQ(bare.GetLastNormalProject(), "");
  EXPECT_EQ(bare.GetCurrentScriptName(), "");
  std::string path = "p", project, experiment, saved;
  bare.GetNormalScripDetails(path, project, experiment, saved);
  EXPECT_EQ(path, "p");
  EXPECT_ANY_THROW(bare.Init());
}

}  // namespace
}  // namespace vornscript

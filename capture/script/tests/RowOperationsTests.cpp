/*
 * Clicks the row buttons of a script form and checks that the stored lines, the grid and the
 * marker agree afterwards. A test loads a fresh recipe, usually puts the marker on a region,
 * clicks, then reads the lines back from the database with lines() and the marker with marked().
 * Region k takes the grid rows 3k-2 to 3k and one end line follows the last region, so n lines
 * make 3n+1 rows.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <sqlite3.h>

#include "QtApplication.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "vornscripttesting/ScriptForm.h"
#include "dao/Field.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

using test::Line;
using Names = std::vector<std::string>;

// The Normal copy of a recipe of n lines "r1"…"rn", shown on the form, which is on screen.
class RowOperationsTest : public test::ScriptDatabasesTest, private test::WithApplication {
 protected:
  RowOperationsTest() {
    form.bind(script, programDb);
    script.RemoteDB(projectDb);
    form.resize(900, 700);
    form.Xscript.setGeometry(0, 0, 880, 600);
    form.show();
    form.Xscript.show();
  }

  // Each call stores a recipe under a new name, so the cases of a loop do not see each other's
  // edits. A failed ASSERT here leaves only this helper, and the calling test runs on.
  void loadLines(int n) {
    std::vector<Line> lines;
    for (int i = 1; i <= n; ++i) lines.push_back({"Survey", "r" + std::to_string(i), {"Scans"}, {"1"}});
    const std::string name = "Recipe " + std::to_string(++recipes);
    addRecipe(*projectDb, "Steel", name, lines);
    ASSERT_TRUE(script.LoadScriptType(projectPath.string(), "Steel", name, true, std::nullopt, "Normal"));
  }

  // The shown copy's lines by Sort; Sort must run 1…n.
  Names lines() {
    Names names;
    const auto head = std::to_string(*WorkingCopies(programDb).headId(CopyType::Normal));
    int sort = 0;
    for (auto& row : rows(*programDb, "qrytblExpList", {"experimentlink", "Sort", "funcName"})) {
      // Lines under any other head must not enter the count. If deleting region 2 of 4 left the
      // numbers 1, 3, 4, the check below would fail at the second row.
      if (row[0] != head) continue;
      EXPECT_EQ(row[1], std::to_string(++sort)) << "Sort runs 1…n";
      names.push_back(row[2]);
    }
    return names;
  }
  // The marked region as the grid shows it and as the lines' data control stands.
  int marked() {
    const int region = script.gridState().CurrentScriptRegion;
    // Region k has its marker button in column 0, row 3k-1, so region 2 is looked up in row 5.
    EXPECT_EQ(form.sheet.styleAt(0, 3 * region - 1).buttonColour, kMarkerColour);
    for (int k = 1; k <= script.gridState().ScriptRegionCount; ++k) {
      if (k == region) continue;
      EXPECT_NE(form.sheet.styleAt(0, 3 * k - 1).buttonColour, kMarkerColour) << k;
    }
    // AbsolutePosition counts from 0, regions from 1.
    EXPECT_EQ(form.ExpListRS.Recordset()->AbsolutePosition() + 1, region);
    return region;
  }
  void markRegion(int k) {
    // The data control and the active cell are set separately. Col and Row pick the cell, so they
    // come before Action.
    form.ExpListRS.moveTo(k - 1);
    form.sheet.Col(1);
    form.sheet.Row(3 * k - 1);
    form.sheet.Action(ui::grid::ActionActiveCell);
  }
  void click(QPushButton& button) {
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
  }
  bool dirty() { return WorkingCopies(programDb).headField(CopyType::Normal, "IsDirty")->toBool(); }
  std::pair<long, long> active() const { return {form.sheet.ActiveCol(), form.sheet.ActiveRow()}; }

  vorncore::testing::RecordingScriptHost host;
  VornScript script{host};
  testing::ScriptForm form;
  int recipes = 0;
};

TEST_F(RowOperationsTest, DeletingARegion) {
  struct Case {
    const char* what;
    int lines;
    int at;  // 0: the end line
    Names left;
    int marker;
    std::pair<long, long> active;
    bool told;
  };
  // With region 2 of 4 gone, r3 takes its place and row 3*2-1 = 5 is active. When the last of
  // three goes, the marker falls back to 2 and the active cell is on the end line, row 3*2+1 = 7.
  // A lone line stays, and no message is expected for it.
  const Case cases[] = {
      {"region 2 of 4", 4, 2, {"r1", "r3", "r4"}, 2, {1, 5}, false},
      {"the last region", 3, 3, {"r1", "r2"}, 2, {6, 7}, false},
      {"the only region", 1, 1, {"r1"}, 1, {1, 2}, false},
      {"the end line", 3, 0, {"r1", "r2", "r3"}, 1, {6, 10}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadLines(c.lines);
    if (c.at) {
      markRegion(c.at);
    } else {
      form.sheet.Col(6);
      form.sheet.Row(form.sheet.MaxRows());
      form.sheet.Action(ui::grid::ActionActiveCell);
    }
    // Expected boxes are queued before the click, because mouseClick returns only after the
    // handler has run.
    ui::ScriptedDialogs dialogs;
    if (c.told) dialogs.expectMsgBox("You may not delete the end line.  Action aborted.", ui::vbOK);
    click(form.delBtn);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(lines(), c.left);
    EXPECT_EQ(marked(), c.marker);
    EXPECT_EQ(active(), c.active);
    EXPECT_EQ(form.sheet.MaxRows(), 3 * static_cast<long>(c.left.size()) + 1);
  }
}

// DupBtn clears the script down to one line, and the marker decides which: from region 3 r1 is
// left, from region 1 it is r5.
TEST_F(RowOperationsTest, ClearingLeavesOneRegion) {
  struct Case {
    int marker;
    Names left;
  };
  for (const auto& c : {Case{3, {"r1"}}, Case{1, {"r5"}}}) {
    SCOPED_TRACE(c.marker);
    loadLines(5);
    markRegion(c.marker);
    click(form.DupBtn);
    EXPECT_EQ(lines(), c.left);
    EXPECT_EQ(form.sheet.MaxRows(), 4);
    EXPECT_EQ(marked(), 1);
    EXPECT_TRUE(dirty());
  }
}

TEST_F(RowOperationsTest, MovingARegionSwapsItWithItsNeighbourAndTheMarkerFollows) {
  struct Case {
    const char* what;
    bool up;
    int at;
    Names order;
    int marker;
  };
  // At either end there is no neighbour to swap with, so order and marker stay. Region 3 up gives
  // r1, r3, r2 with the marker on 2, and row 3*2 = 6 must then show r3.
  const Case cases[] = {
      {"region 1 up", true, 1, {"r1", "r2", "r3"}, 1},
      {"region 3 up", true, 3, {"r1", "r3", "r2"}, 2},
      {"the last down", false, 3, {"r1", "r2", "r3"}, 3},
      {"region 1 down", false, 1, {"r2", "r1", "r3"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadLines(3);
    markRegion(c.at);
    click(c.up ? form.MUP : form.MDN);
    EXPECT_EQ(lines(), c.order);
    EXPECT_EQ(marked(), c.marker);
    EXPECT_EQ(form.sheet.textAt(1, 3 * c.marker), c.order[static_cast<std::size_t>(c.marker - 1)]);
    EXPECT_FALSE(dirty()) << "a move leaves the changed mark alone";
  }
}

TEST_F(RowOperationsTest, TheMarkerMovesUpAndDownWithinTheScript) {
  loadLines(3);
  // The first UpBtn and the third DownBtn meet the marker at an end of the script and leave it
  // there.
  const std::pair<QPushButton*, int> steps[] = {
      {&form.UpBtn, 1}, {&form.DownBtn, 2}, {&form.DownBtn, 3}, {&form.DownBtn, 3}, {&form.UpBtn, 2}};
  for (auto [button, region] : steps) {
    click(*button);
    EXPECT_EQ(marked(), region);
    EXPECT_EQ(active(), (std::pair<long, long>{1, 3 * region - 1}));
  }
  // Moving the marker alone sets the changed mark, whereas swapping regions does not.
  EXPECT_TRUE(dirty());
}

TEST_F(RowOperationsTest, TheSelectedTabNamesTheCopyMarkedChanged) {
  loadLines(2);
  script.Runcopy("Normal");
  form.ScriptTab->select(1);
  // With tab 1 selected the changed mark goes to the LastRun copy, although loadLines loaded
  // Normal.
  click(form.DownBtn);
  WorkingCopies copies(programDb);
  EXPECT_TRUE(copies.headField(CopyType::LastRun, "IsDirty")->toBool());
  EXPECT_FALSE(dirty());
}

TEST_F(RowOperationsTest, AnAppendedLineIsMarked) {
  // With 0 the line is appended to an empty script and becomes region 1, with row 2 active.
  for (int n : {0, 2}) {
    SCOPED_TRACE(n);
    loadLines(n);
    click(form.NewBtn);
    Names expected;
    for (int i = 1; i <= n; ++i) expected.push_back("r" + std::to_string(i));
    expected.push_back("Null");
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(marked(), n + 1);
    EXPECT_EQ(active(), (std::pair<long, long>{1, 3 * (n + 1) - 1}));
    EXPECT_TRUE(dirty());
  }
}

TEST_F(RowOperationsTest, AnAppendWithoutARecipeIsRefusedWithItsMessage) {
  loadLines(2);
  // An empty ExperimentRS is what counts as having no recipe here, even though two lines are
  // loaded.
  form.ExperimentRS.Recordset(nullptr);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Select a recipe in recipe mode.   Then edit to obtain desired MRS table.", ui::vbOK);
  click(form.NewBtn);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(lines(), (Names{"r1", "r2"}));
}

TEST_F(RowOperationsTest, AFailedDeleteLeavesTheNumberingWhole) {
  loadLines(4);
  markRegion(2);
  // The engine refuses the delete beneath the data layer, after the renumbering.
  sqlite3* raw = nullptr;
  // The trigger is stored in the database file, so it still applies after this second connection
  // is closed. ABORT undoes only the failing statement, so the earlier renumbering needs its own
  // undoing for the lines to read 1 to 4 again.
  ASSERT_EQ(sqlite3_open(programPath.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(raw, "CREATE TRIGGER refuse BEFORE DELETE ON tblExpList BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(raw);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("were not successful", ui::vbOK);
  click(form.delBtn);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(lines(), (Names{"r1", "r2", "r3", "r4"}));
  EXPECT_EQ(form.sheet.MaxRows(), 13);
}

TEST_F(RowOperationsTest, TheMarkerIgnoresRegionsPastTheLastAndBringsItsRegionIntoView) {
  loadLines(40);
  // Region 41 is one past the last; the marker stays at 1 and is not held to 40.
  script.moverecord(41);
  EXPECT_EQ(marked(), 1);
  script.moverecord(501);
  EXPECT_EQ(marked(), 1);
  QApplication::processEvents();
  // Row 88, the first of region 30, must be out of view beforehand, or the later check would prove
  // nothing.
  ASSERT_FALSE(form.Xscript.cellShown(1, 3 * 30 - 2));
  script.moverecord(30);
  QApplication::processEvents();
  EXPECT_TRUE(form.Xscript.cellShown(1, 3 * 30 - 2));
  EXPECT_TRUE(form.Xscript.cellShown(1, 3 * 30 - 1));
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 30);
}

}  // namespace
}  // namespace vornscript

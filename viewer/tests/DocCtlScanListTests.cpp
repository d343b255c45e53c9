/*
 * Drives the scan list of a document control linked to a viewer, and checks what the list shows
 * and what it writes back. Each test builds a document through the fixture, which refills the
 * list, then clicks, types or sends key codes to the sheet and reads cells, dataset properties and
 * the viewer's current spectrum. Rows and columns count from 1, with row 0 for the headings and
 * column 0 for the row captions and their colour. A depth profile takes a group row followed by
 * one row per element, so row numbers and dataset numbers differ.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "DocCtlTest.h"
#include "ScanListUtils.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "grid/SheetView.h"
#include "ui/Twips.h"

namespace viewer::test {
namespace {

using ScanListTest = DocCtlTest;

// A long region name, as a spectrum tool's result gets, shows whole in its column.
TEST_F(ScanListTest, LongNamesShowWholeInTheList) {
  document({{0, "C 1s"}, {0, "Differentiation"}, {0, "Satellite subtracted C 1s"}});
  window().resize(ui::twipsToPixels(10425), ui::twipsToPixels(4350));
  window().show();
  // Showing and resizing only take full effect once Qt has run its events, and the column is
  // measured after that.
  QApplication::processEvents();
  ui::grid::SheetView& view = *window().Scanlist;
  for (long row = 1; row <= sheet().MaxRows(); ++row) {
    const QString name = QString::fromStdString(cell(scancol::kScan, row));
    // The cell's text margins, three pixels on each side.
    EXPECT_LE(view.fontMetrics().horizontalAdvance(name) + 6, view.cellRect(scancol::kScan, row).width())
        << name.toStdString();
  }
}

// The group id decides what a dataset gets in the list: 0, 100 and 300 each give a plain row with
// an empty caption, while 101 gives two rows, a group row and an element row.
TEST_F(ScanListTest, GroupKindsGiveTheirRows) {
  document({{0, "a"}, {100, "b"}, {300, "c"}, {101, "O 1s"}, {102, "x"}, {-101, "y"}});
  // Three plain rows, the group of 101 with its one element; 102 and -101 get none.
  ASSERT_EQ(sheet().MaxRows(), 5);
  std::vector<std::string> captions, names;
  for (long row = 1; row <= 5; ++row) {
    captions.push_back(caption(row));
    names.push_back(cell(scancol::kScan, row));
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"", "", "", "DP(+)", "EL1"}));
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[4], "O 1s");
  EXPECT_EQ(cell(scancol::kElements, 4), "1");
  EXPECT_EQ(cell(scancol::kCycle, 4), "1");
  // Row 0 holds the column headings; the column is the first argument of `cell` and the row the
  // second.
  EXPECT_EQ(cell(1, 0), "Scan");
  EXPECT_EQ(cell(6, 0), "YScale");
}

TEST_F(ScanListTest, PlainRowsAreNamedAndTheNamesStored) {
  struct Case {
    Spec spec;
    std::string shown;
  };
  // A name wins over a region, and a region over the script line number. Text that is only a
  // number gets "Regn" before it, whether it came from the name (12), the region (3) or the line
  // (7); "Survey" stays although its region is 4.
  const std::vector<Case> cases{{{0, "", 1, "C 1s", 0}, "C 1s"},
                                {{0, "", 1, "3", 0}, "Regn3"},
                                {{0, "", 1, "", 7}, "Regn7"},
                                {{0, "12", 1, "", 0}, "Regn12"},
                                {{0, "Survey", 1, "4", 0}, "Survey"}};
  std::vector<Spec> specs;
  for (const Case& c : cases) specs.push_back(c.spec);
  auto made = document(specs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cell(scancol::kScan, static_cast<long>(i + 1)), cases[i].shown);
    // The name shown is also written back to the dataset, so a dataset that came without one has
    // it after the fill.
    EXPECT_EQ(getProperty(made[i].get(), "Name").toString(), cases[i].shown);
  }
}

// Six datasets make three rows: the group row and one row for each of the two elements, however
// many cycles there are.
TEST_F(ScanListTest, ADepthProfileOfThreeCyclesOverTwoElements) {
  auto made = document(
      {{101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}, {101, "C 1s", 3}, {101, "O 1s", 3}});
  ASSERT_EQ(sheet().MaxRows(), 3);
  EXPECT_EQ(caption(1), "DP(+)");
  EXPECT_EQ(caption(2), "EL1");
  EXPECT_EQ(caption(3), "EL2");
  EXPECT_EQ(cell(scancol::kElements, 1), "2");
  EXPECT_TRUE(sheet().rowHidden(2)) << "collapsed after a fill";
  // Only the datasets of the first cycle carry their element's row, 2 for C 1s and 3 for O 1s.
  // Those of the later cycles hold 1.
  for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(getProperty(made[i].get(), "DRow").toLong(), 1);
  EXPECT_EQ(getProperty(made[0].get(), "DRow").toLong(), 2);
  EXPECT_EQ(getProperty(made[1].get(), "DRow").toLong(), 3);
}

TEST_F(ScanListTest, EveryDatasetIsListedAfterTwoDepthProfiles) {
  // The two groups are interleaved on purpose: "after" is the fifth dataset but gets the sixth and
  // last row, since each group's rows stand together where its first dataset came. Element numbers
  // start again at EL1 in the second group.
  document({{0, "first"}, {101, "C 1s", 1}, {201, "N 1s", 1}, {101, "C 1s", 2}, {0, "after"}, {201, "N 1s", 2}});
  std::vector<std::string> rows;
  for (long row = 1; row <= sheet().MaxRows(); ++row) rows.push_back(caption(row) + ":" + cell(scancol::kScan, row));
  EXPECT_EQ(rows, (std::vector<std::string>{":first", "DP(+):", "EL1:C 1s", "DP(+):", "EL1:N 1s", ":after"}));
}

TEST_F(ScanListTest, TheCurrentSpectrumAloneIsYellow) {
  auto made = document({{0, "a"}, {0, "b"}, {0, "c"}});
  // The spectrum is set on the viewer and not by a click in the list, so the list has to follow
  // the viewer's choice. Dataset index 2 is row 3.
  com::invokeByName(viewer.get(), "CSpectrum", DISPATCH_PROPERTYPUTREF, {Variant(made[2].get())});
  EXPECT_EQ(yellowRows(), 1);
  EXPECT_EQ(sheet().styleAt(0, 3).buttonColour, static_cast<vb::Colour>(kYellow));
}

TEST_F(ScanListTest, NoRefillWhileTheViewerScans) {
  document({{0, "a"}});
  // With this flag set a new, empty document leaves the old single row standing; otherwise the
  // list would be filled anew. The flag is put back before the fixture's destructor uses the
  // viewer.
  putProperty(viewer.get(), "IsScanning", Variant(true));
  callMethod(viewer.get(), "NewDocObj", {Variant(""), Variant("P"), Variant("E"), Variant("")});
  EXPECT_EQ(sheet().MaxRows(), 1);
  putProperty(viewer.get(), "IsScanning", Variant(false));
}

TEST_F(ScanListTest, AGroupRowShowsEachElementsCurrentCycle) {
  auto made = document({{101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}});
  // The cycle is written straight into the group row's cell, and the click then reads it from
  // there. The texts are cleared in between so that only the click's own status is compared.
  setCellText(sheet(), scancol::kCycle, 1, "2");
  status->texts.clear();
  sheet().clickCell(1, 1);
  // Datasets 2 and 3 are the two elements of cycle 2 and become visible; 0 and 1 belong to cycle 1
  // and are hidden. The last element shown, O 1s, ends up as the current spectrum.
  for (std::size_t i : {2u, 3u}) EXPECT_TRUE(getProperty(binding(made[i].get()).get(), "Visible").toBool()) << i;
  for (std::size_t i : {0u, 1u}) EXPECT_FALSE(getProperty(binding(made[i].get()).get(), "Visible").toBool()) << i;
  EXPECT_EQ(status->texts, std::vector<std::string>{"Cycle:2"});
  EXPECT_EQ(getProperty(viewer.get(), "ccycle").toLong(), 2);
  EXPECT_EQ(getProperty(viewer.get(), "CElement").toString(), "O 1s");
  EXPECT_EQ(getProperty(viewer.get(), "CGrpID").toLong(), 101);
  EXPECT_EQ(objectOf(viewer.get(), "CSpectrum"), made[3]);
}

// Selecting a row shows its spectrum without its Visible box being ticked, and selecting another
// row hides it again. A plain row has no cycle to report, so the status text is empty.
TEST_F(ScanListTest, APlainRowIsShownWhenSelectedEvenUnticked) {
  auto made = document({{0, "a"}, {0, "b"}});
  sheet().clickCell(1, 2);
  EXPECT_EQ(objectOf(viewer.get(), "CSpectrum"), made[1]);
  EXPECT_TRUE(getProperty(binding(made[1].get()).get(), "Visible").toBool());
  sheet().clickCell(1, 1);
  EXPECT_FALSE(getProperty(binding(made[1].get()).get(), "Visible").toBool());
  EXPECT_EQ(status->texts.back(), "");
}

// The pointer over the viewer's depth chart at an etch time tracks that cycle in the list.
class DepthTrackTest : public ScanListTest {
 protected:
  // Five cycles of C 1s and O 1s, etched 60 s apart, expanded in the list.
  DepthTrackTest() {
    std::vector<Spec> specs;
    for (LONG cycle = 1; cycle <= 5; ++cycle)
      for (const char* name : {"C 1s", "O 1s"}) specs.push_back({101, name, cycle});
    const auto made = document(specs);
    for (std::size_t i = 0; i < made.size(); ++i) {
      // The integer division gives both elements of a cycle the same time: indexes 0 and 1 get 0
      // s, 2 and 3 get 60 s, 6 and 7 get 180 s. The time is a fraction of a day, and since a date
      // is stored as a double, changing the type tag alone makes it one.
      Variant etch((i / 2) * 60.0 / 86400.0);
      etch.vt = VT_DATE;
      callMethod(objectOf(made[i].get(), "Properties").get(), "Add", {Variant("EtchTime"), etch});
    }
    // A fill leaves the group collapsed, so one blank on its row expands it and the element rows 2
    // and 3 can be reached.
    activate(1, 1);
    key(32, 0);
  }
  // Shows the depth chart of the group the list selected and moves the pointer to an etch time.
  void pointAt(double seconds) {
    callMethod(viewer.get(), "ShowChart", {SHORT{1}});
    chart::Chart& depth = *static_cast<ViewCtlObject*>(viewer.get())->sharedDepthChart();
    chart::testing::RecordingCanvas canvas;
    // The chart is drawn once onto a canvas of 800 by 600 before its bottom axis is asked where
    // the time lies. The status texts are cleared after that, so that only the pointer's move is
    // recorded.
    depth.draw(canvas, {0, 0, 800, 600});
    status->texts.clear();
    depth.mouseMove(0, {depth.bottomAxis().calcPosValue(seconds), 300});
  }
};

// Row 3 is already active when the pointer moves, so the active cell stays and the status gives
// the cycle with the total. 60 s is the etch time of cycle 2.
TEST_F(DepthTrackTest, OnTheActiveElementRowTheCycleIsReported) {
  sheet().clickCell(1, 3);
  ASSERT_EQ(cell(scancol::kScan, 3), "O 1s");
  pointAt(60);
  EXPECT_EQ(status->texts, std::vector<std::string>{"Cycle:2 of 5"});
  EXPECT_EQ(sheet().ActiveRow(), 3);
  EXPECT_EQ(cell(scancol::kCycle, 1), "2");
  EXPECT_EQ(getProperty(objectOf(viewer.get(), "CSpectrum").get(), "Cycle").toLong(), 2);
}

TEST_F(DepthTrackTest, FromAnotherRowTheElementRowIsSelected) {
  sheet().clickCell(1, 3);
  // The active cell goes back to the group row, while O 1s remains the element selected before.
  // The move to 180 s, cycle 4, must then bring row 3 back, and the status comes without the
  // total.
  activate(1, 1);
  pointAt(180);
  EXPECT_EQ(sheet().ActiveRow(), 3);
  EXPECT_EQ(yellowRows(), 1);
  EXPECT_EQ(cell(scancol::kCycle, 1), "4");
  EXPECT_EQ(status->texts, std::vector<std::string>{"Cycle:4"});
  auto current = objectOf(viewer.get(), "CSpectrum");
  EXPECT_EQ(getProperty(current.get(), "Cycle").toLong(), 4) << "the tracked cycle is shown";
  EXPECT_EQ(getProperty(current.get(), "Name").toString(), "O 1s");
  EXPECT_TRUE(getProperty(binding(current.get()).get(), "Visible").toBool());
}

TEST_F(ScanListTest, SpaceExpandsAndCollapsesAGroup) {
  auto made = document({{101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}});
  activate(1, 1);
  // A key code of 0 on return means that the control used the key itself and nothing is left for
  // the grid to act on.
  EXPECT_EQ(key(32, 0), 0);
  EXPECT_EQ(caption(1), "DP(-)");
  EXPECT_FALSE(sheet().rowHidden(2));
  EXPECT_FALSE(sheet().rowHidden(3));
  EXPECT_EQ(caption(3), "EL2");
  // The open state is kept in the datasets of the first cycle, the ones that stand for the element
  // rows.
  for (std::size_t i : {0u, 1u}) EXPECT_TRUE(getProperty(made[i].get(), "DStatus").toBool()) << i;
  key(32, 0);
  EXPECT_EQ(caption(1), "DP(+)");
  EXPECT_TRUE(sheet().rowHidden(3));
  EXPECT_FALSE(getProperty(made[1].get(), "DStatus").toBool());
  // In the Visible column the same key comes back unchanged and the group is not toggled.
  activate(scancol::kVisible, 1);
  EXPECT_EQ(key(32, 0), 32) << "the blank goes to the check box";
}

// The scan list's events as the grid delivers them: keys typed into its window, a double
// click and a move of the active cell.
class ScanListUserTest : public ScanListTest {
 protected:
  // The focus is asked for last, after the window has been shown, since a hidden widget cannot
  // hold it.
  ScanListUserTest() {
    window().show();
    QApplication::processEvents();
    view().setFocus();
  }
  ui::grid::SheetView& view() { return *window().Scanlist; }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&view(), key, modifiers);
    QApplication::processEvents();
  }
};

// Both double clicks go to the same group row, so the first expands it and the second collapses
// it.
TEST_F(ScanListUserTest, ADoubleClickOpensAndClosesAGroupAsSpaceDoes) {
  document({{101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}});
  activate(1, 1);
  sheet().doubleClickCell(1, 1);
  EXPECT_EQ(caption(1), "DP(-)");
  EXPECT_FALSE(sheet().rowHidden(2));
  sheet().doubleClickCell(1, 1);
  EXPECT_EQ(caption(1), "DP(+)");
  EXPECT_TRUE(sheet().rowHidden(2));
}

TEST_F(ScanListUserTest, ShiftArrowsStepTheCycleAndDeleteAsks) {
  document({{101, "C 1s", 1}, {101, "C 1s", 2}, {101, "C 1s", 3}, {0, "plain"}});
  setCellText(sheet(), scancol::kCycle, 1, "2");
  activate(1, 1);
  // With Shift held, Up raises the cycle and Down lowers it: 2 goes to 3, then two steps down give
  // 1. The keys go through the widget here, so the test also sees that the grid does not use them
  // to move its cell.
  press(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(cell(scancol::kCycle, 1), "3");
  press(Qt::Key_Down, Qt::ShiftModifier);
  press(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(cell(scancol::kCycle, 1), "1");
  EXPECT_EQ(sheet().ActiveRow(), 1) << "the cycle keys do not move the active cell";
  dialogs.expectMsgBox("Deleting a spectrum will remove it", ui::vbNo);
  press(Qt::Key_Delete);
  // No pending dialog means that the question was asked. It was answered with No, so all four
  // datasets remain.
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(getProperty(objectOf(doc().get(), "Datasets").get(), "Count").toLong(), 4);
}

TEST_F(ScanListUserTest, LeavingACellForAnotherRowSelectsIt) {
  auto made = document({{0, "a"}, {0, "b"}, {0, "c"}});
  activate(1, 1);
  sheet().clickCell(1, 1);
  ASSERT_EQ(objectOf(viewer.get(), "CSpectrum"), made[0]);
  // The active cell is moved without a click, so the selection has to come from leaving the old
  // cell.
  EXPECT_TRUE(sheet().moveActiveCell(1, 2));
  EXPECT_EQ(sheet().ActiveRow(), 2);
  EXPECT_EQ(objectOf(viewer.get(), "CSpectrum"), made[1]);
  EXPECT_EQ(yellowRows(), 1);
  // Into another row's Visible box: the box is worked, the row is not selected.
  sheet().moveActiveCell(scancol::kVisible, 3);
  EXPECT_EQ(objectOf(viewer.get(), "CSpectrum"), made[1]);
}

TEST_F(ScanListTest, CycleKeysStepTheGroupsCycle) {
  struct Case {
    LONG top;
    long from;
    SHORT code;
    SHORT shift;
    long to;
  };
  // Code 38 raises the cycle and 40 lowers it, held between 1 and the top cycle. With shift 1 the
  // step is one. With shift 2 the results fit a tenth of the top, halves rounded to the even
  // number: 25 gives 2.5 and so 2, 10 to 8; 15 gives 2, 2 to 4; 5 gives 0, so 2 stays 2. A top of
  // 30 gives 3, and 2 less 3 is held at 1.
  const std::vector<Case> cases{{5, 5, 38, 1, 5}, {5, 3, 38, 1, 4},    {5, 1, 40, 1, 1},
                                {5, 3, 40, 1, 2}, {20, 19, 38, 2, 20}, {30, 2, 40, 2, 1},
                                {5, 2, 38, 2, 2}, {15, 2, 38, 2, 4},   {25, 10, 40, 2, 8}};
  for (const Case& c : cases) {
    std::vector<Spec> specs;
    for (LONG cycle = 1; cycle <= c.top; ++cycle) specs.push_back({101, "C 1s", cycle});
    document(specs);
    setCellText(sheet(), scancol::kCycle, 1, std::to_string(c.from));
    activate(1, 1);
    EXPECT_EQ(key(c.code, c.shift), 0);
    EXPECT_EQ(cell(scancol::kCycle, 1), std::to_string(c.to))
        << c.top << " " << c.from << " " << c.code << "/" << c.shift;
  }
}

// A plain row has no cycle to step, yet the key is still taken there and comes back as 0. In a
// check box column it comes back as it was.
TEST_F(ScanListTest, CycleKeysOnAPlainRowAreConsumedAndInTheBoxesLeft) {
  document({{0, "a"}});
  activate(1, 1);
  EXPECT_EQ(key(38, 1), 0);
  activate(scancol::kVisible, 1);
  EXPECT_EQ(key(38, 1), 38);
}

TEST_F(ScanListTest, DeleteAsksAndDeletesByTheRowsOwnDataset) {
  // The 102 dataset sorts first and has no row: the plain rows' numbers are not theirs.
  auto made = document({{102, "lost"}, {0, "a"}, {0, "b"}});
  ASSERT_EQ(sheet().MaxRows(), 2);
  // Row 2 is "b", the third dataset. Deleting by the row number would take "a" instead, and the
  // last two checks would fail.
  sheet().clickCell(1, 2);
  dialogs.expectMsgBox(
      "Deleting a spectrum will remove it and all changes that have been made to it in this document.  Is this what "
      "you want?",
      ui::vbNo);
  // Unlike the blank and the cycle keys, Delete leaves its code as it was, even when the question
  // is answered.
  EXPECT_EQ(key(46, 0), 46);
  EXPECT_EQ(getProperty(objectOf(doc().get(), "Datasets").get(), "Count").toLong(), 3);
  dialogs.expectMsgBox(
      "Deleting a spectrum will remove it and all changes that have been made to it in this document.  Is this what "
      "you want?",
      ui::vbYes);
  key(46, 0);
  auto datasets = objectOf(doc().get(), "Datasets");
  ASSERT_EQ(getProperty(datasets.get(), "Count").toLong(), 2);
  EXPECT_EQ(objectOf(datasets.get(), "Item", {Variant(LONG{1})}), made[0]);
  EXPECT_EQ(objectOf(datasets.get(), "Item", {Variant(LONG{2})}), made[1]);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ScanListTest, DeleteOnElementAndGroupRowsDeletesTheirSpectra) {
  auto made = document({{0, "plain"}, {101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}});
  const std::string question =
      "Deleting a spectrum will remove it and all changes that have been made to it in this document.  Is this what "
      "you want?";
  // Reads the names from the document itself, so the checks rest on what was deleted and not on
  // what the list shows.
  auto remaining = [&] {
    std::vector<std::string> names;
    auto datasets = objectOf(doc().get(), "Datasets");
    for (long i = 1, n = getProperty(datasets.get(), "Count").toLong(); i <= n; ++i)
      names.push_back(getProperty(objectOf(datasets.get(), "Item", {Variant(i)}).get(), "Name").toString());
    return names;
  };
  ASSERT_EQ(cell(scancol::kScan, 4), "O 1s");
  // Row 1 is the plain one, row 2 the group, rows 3 and 4 its elements. Deleting row 4 removes O
  // 1s from both cycles, not just from the current one.
  activate(1, 4);
  dialogs.expectMsgBox(question, ui::vbYes);
  key(46, 0);
  EXPECT_EQ(remaining(), (std::vector<std::string>{"plain", "C 1s", "C 1s"}));
  EXPECT_EQ(sheet().MaxRows(), 3) << "the list is refilled without the element";
  // The group row now stands for C 1s alone, and its deletion takes both remaining cycles. One
  // question covers all of them.
  activate(1, 2);
  dialogs.expectMsgBox(question, ui::vbYes);
  key(46, 0);
  EXPECT_EQ(remaining(), std::vector<std::string>{"plain"});
  EXPECT_EQ(sheet().MaxRows(), 1);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ScanListTest, DeleteIsRefusedWhileTheViewerAcquires) {
  document({{0, "a"}});
  sheet().clickCell(1, 1);
  putProperty(viewer.get(), "IsScanning", Variant(true));
  // No message box is expected here: the key is refused before any question, and the dataset
  // stays.
  key(46, 0);
  putProperty(viewer.get(), "IsScanning", Variant(false));
  EXPECT_EQ(getProperty(objectOf(doc().get(), "Datasets").get(), "Count").toLong(), 1);
}

TEST_F(ScanListTest, TypedShiftsOffsetsAndScales) {
  struct Case {
    long row;
    long col;
    std::string typed;
    const char* property;
    std::vector<double> expected;  // per dataset
  };
  // The row decides how far a typed value reaches: row 1 changes its one dataset, row 2 all four
  // of the group, row 3 the two cycles of C 1s, datasets 1 and 3. The others keep their defaults,
  // 0 for shift and offset and 1 for the scale.
  const std::vector<Case> cases{
      {1, scancol::kXoffset, "1.5", "XShift", {1.5, 0, 0, 0, 0}},
      {2, scancol::kYoffset, "-3", "YOffset", {0, -3, -3, -3, -3}},
      {3, scancol::kYScale, "2", "YScale", {1, 2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new document, so that no value typed in an earlier case is left in
    // the datasets.
    auto made = document({{0, "plain"}, {101, "C 1s", 1}, {101, "O 1s", 1}, {101, "C 1s", 2}, {101, "O 1s", 2}});
    ASSERT_TRUE(sheet().typeText(c.col, c.row, c.typed));
    for (std::size_t i = 0; i < made.size(); ++i)
      EXPECT_DOUBLE_EQ(getProperty(made[i].get(), c.property).toDouble(), c.expected[i]) << c.property << " " << i;
  }
}

TEST_F(ScanListTest, LettersForANumberAreRefused) {
  auto made = document({{0, "plain"}});
  dialogs.expectMsgBox("You must enter a valid number in this field.  Action aborted", ui::vbOK);
  sheet().typeText(scancol::kXoffset, 1, "abc");
  // The cell goes back to its former number and the dataset keeps its shift, so the letters leave
  // no trace in either.
  EXPECT_EQ(cell(scancol::kXoffset, 1), "0");
  EXPECT_DOUBLE_EQ(getProperty(made[0].get(), "XShift").toDouble(), 0);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ScanListTest, ANameEditRenamesTheRowsDataset) {
  auto made = document({{0, "a", 1, "R1"}, {0, "b", 1, "R2"}});
  // Row 1 is selected while row 2 is edited, so a rename that went to the current spectrum would
  // show up in "a". The region keeps its own text.
  sheet().clickCell(1, 1);
  sheet().typeText(scancol::kScan, 2, "Fe 2p");
  EXPECT_EQ(getProperty(made[1].get(), "Name").toString(), "Fe 2p");
  EXPECT_EQ(getProperty(made[1].get(), "Region").toString(), "R2");
  EXPECT_EQ(getProperty(made[0].get(), "Name").toString(), "a");
}

TEST_F(ScanListTest, TheInBoxOfAPlainRowMarksItTemporary) {
  putProperty(control.get(), "ShowIn", Variant(true));
  auto made = document({{0, "a"}});
  // The box and the flag are opposites: an unticked box, "0", means temporary. Checking after each
  // of two clicks covers the way there and the way back.
  for (int click = 0; click < 2; ++click) {
    sheet().clickButton(scancol::kIn, 1);
    EXPECT_EQ(getProperty(made[0].get(), "IsTemp").toBool(), cell(scancol::kIn, 1) == "0") << click;
  }
}

TEST_F(ScanListTest, ClicksChangeNothingWhileTheViewerAcquires) {
  auto made = document({{0, "a"}});
  putProperty(control.get(), "ShowIn", Variant(true));
  const bool before = getProperty(made[0].get(), "IsTemp").toBool();
  // The flag is set only after the first state has been read, and cleared before the comparison,
  // so only the click falls into the time of acquiring.
  putProperty(viewer.get(), "IsScanning", Variant(true));
  sheet().clickButton(scancol::kIn, 1);
  putProperty(viewer.get(), "IsScanning", Variant(false));
  EXPECT_EQ(getProperty(made[0].get(), "IsTemp").toBool(), before);
}

}  // namespace
}  // namespace viewer::test

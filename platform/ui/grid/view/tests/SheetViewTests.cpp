/*
 * Drives a visible view with simulated keys and clicks, then checks what the sheet holds, which
 * notices it raised and what the pixels show. A test picks a cell with at, which sets the sheet's
 * Col and Row but does not make the cell active; ActionActiveCell or a click does that. Model
 * indexes are (row - 1, col - 1), so column 2, row 3 is index (2, 1). Opening and closing editors
 * is partly queued, so processEvents has to run before the result is checked.
 */
#include "grid/SheetView.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/ColourNumbers.h"

namespace ui::grid {
namespace {

class SheetViewTest : public testing::UiTest {
 protected:
  SheetViewTest() {
    sheet.MaxCols(6);
    sheet.MaxRows(30);
    view.resize(600, 300);
    view.show();
    sheet.notices.change = [this](long col, long row) { changes.push_back({col, row}); };
  }

  void at(long col, long row) {
    sheet.Col(col);
    sheet.Row(row);
  }

  // In viewport coordinates, as the simulated clicks need them; pixelAt takes points of the whole
  // view, so they go through mapTo first.
  QPoint centreOf(long col, long row) { return view.visualRect(view.model()->index(row - 1, col - 1)).center(); }

  // Falls back to the view when no editor is open, so a failed test carries on without a null
  // widget.
  QWidget* editor() {
    QWidget* open = view.indexWidget(view.currentIndex());
    EXPECT_NE(open, nullptr) << "an editor is open";
    return open ? open : &view;
  }

  // The first key opens the editor, the others go to it.
  void typeIn(const QString& text) {
    QTest::keyClicks(&view, text.left(1));
    QTest::keyClicks(editor(), text.mid(1));
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits queued
  }

  QColor pixelAt(QPoint point) { return view.grab().toImage().pixelColor(point); }

  Sheet sheet;
  // Declared after the sheet, so it is destroyed first; its destructor still calls the sheet.
  SheetView view{sheet};
  std::vector<std::pair<long, long>> changes;
};

TEST_F(SheetViewTest, ATypedEditRaisesChangeOnceAndAProgramWriteNone) {
  at(2, 3);
  sheet.Text("written");
  sheet.Action(ActionActiveCell);
  QApplication::processEvents();
  EXPECT_EQ(view.currentIndex(), view.model()->index(2, 1));
  typeIn("42");
  EXPECT_EQ(sheet.Text(), "42");
  EXPECT_EQ(changes, (std::vector<std::pair<long, long>>{{2, 3}}));
}

TEST_F(SheetViewTest, TypingIsRefusedByALockedOrWholeNumberCell) {
  at(2, 2);
  sheet.CellType(CellTypeInteger);
  sheet.Action(ActionActiveCell);
  typeIn("2.5");
  EXPECT_EQ(sheet.Text(), "");
  at(3, 2);
  sheet.Lock(true);
  sheet.Action(ActionActiveCell);
  // Keys go straight to the view and not through typeIn, which expects an editor to open; a locked
  // cell opens none.
  QTest::keyClicks(&view, "x");
  EXPECT_EQ(sheet.Text(), "");
  EXPECT_TRUE(changes.empty());
}

TEST_F(SheetViewTest, CancelledLeaveCellKeepsTheActiveCell) {
  bool cancel = true;
  sheet.notices.leaveCell = [&](long, long, long, long, bool& cancelMove) { cancelMove = cancel; };
  at(4, 5);
  sheet.CellType(CellTypeCheckBox);
  QTest::keyClick(&view, Qt::Key_Right);
  // The press asks to enter column 4, row 5 and is refused, so the index returns to (0, 0). The
  // release then finds that the cell is not the active one and leaves its check box alone.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(4, 5));
  EXPECT_EQ(view.currentIndex(), view.model()->index(0, 0));
  EXPECT_EQ(sheet.Text(), "") << "the check box of a cell not entered stays";
  EXPECT_EQ(std::pair(sheet.ActiveCol(), sheet.ActiveRow()), std::pair(1L, 1L));
  cancel = false;
  // With the move allowed, this one click both enters the cell and ticks its box.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(4, 5));
  EXPECT_EQ(std::pair(sheet.ActiveCol(), sheet.ActiveRow()), std::pair(4L, 5L));
  EXPECT_EQ(sheet.Text(), "1");
}

TEST_F(SheetViewTest, KeyDownWithTheCodeSetToZeroSwallowsTheKey) {
  std::vector<std::pair<int, int>> keys;
  sheet.notices.keyDown = [&](int& key, int& shift) {
    keys.push_back({key, shift});
    if (key == 'A' || key == 40) key = 0;
  };
  sheet.notices.keyPress = [](int& ch) { ch = std::toupper(ch); };
  QTest::keyClick(&view, Qt::Key_A);
  QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
  // The modifier makes QTest press Shift itself before the arrow, hence the entry with code 16
  // ahead of the one with 40.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{'A', 0}, {16, ShiftMask}, {40, ShiftMask}}));
  EXPECT_EQ(view.indexWidget(view.currentIndex()), nullptr) << "no edit began";
  EXPECT_EQ(sheet.ActiveRow(), 1) << "the arrow did not move";

  // The 'b' opens the editor and the 'c' is typed into it, so this covers the keys of the view and
  // those of an editor the delegate made.
  typeIn("bc");
  at(1, 1);
  EXPECT_EQ(sheet.Text(), "BC") << "key press changed the characters typed, also in the editor";
}

TEST_F(SheetViewTest, ClicksReachTheNoticesWithTheirCell) {
  std::vector<std::string> seen;
  auto cell = [](long col, long row) { return std::to_string(col) + "," + std::to_string(row); };
  sheet.notices.click = [&](long col, long row) { seen.push_back("click " + cell(col, row)); };
  sheet.notices.dblClick = [&](long col, long row) { seen.push_back("double " + cell(col, row)); };
  sheet.notices.rightClick = [&](int code, long col, long row, int, int) {
    seen.push_back("popup " + std::to_string(code) + " " + cell(col, row));
  };
  sheet.notices.buttonClicked = [&](long col, long row, int) { seen.push_back("button " + cell(col, row)); };
  at(0, 3);
  sheet.CellType(CellTypeButton);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(2, 2));
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centreOf(2, 2));
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, centreOf(5, 4));
  QRect header = view.cellRect(0, 3);
  QTest::mouseClick(view.verticalHeader()->viewport(), Qt::LeftButton, {},
                    view.verticalHeader()->viewport()->mapFrom(&view, header.center()));
  EXPECT_EQ(seen, (std::vector<std::string>{"click 2,2", "double 2,2", "popup 0 5,4", "button 0,3", "click 0,3"}));
}

TEST_F(SheetViewTest, CheckBoxClickReportsItsNewValue) {
  at(3, 2);
  sheet.CellType(CellTypeCheckBox);
  std::vector<int> values;
  sheet.notices.buttonClicked = [&](long col, long row, int value) {
    EXPECT_EQ(std::pair(col, row), std::pair(3L, 2L));
    values.push_back(value);
  };
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(3, 2));
  EXPECT_EQ(sheet.Text(), "1");
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(3, 2));
  // The first click makes the cell active and ticks it, the second clears it, so the notice
  // carries 1 and then 0.
  EXPECT_EQ(values, (std::vector<int>{1, 0}));
  EXPECT_EQ(sheet.Text(), "0");
}

TEST_F(SheetViewTest, EditModeOpensAndCommitsTheActiveCellsEditor) {
  at(3, 4);
  sheet.Action(ActionActiveCell);
  sheet.EditMode(true);
  QApplication::processEvents();
  QTest::keyClicks(editor(), "abc");
  // The typed text is still only in the editor here; switching the mode off commits it once the
  // queued call has run.
  sheet.EditMode(false);
  QApplication::processEvents();
  EXPECT_EQ(view.indexWidget(view.currentIndex()), nullptr);
  EXPECT_EQ(sheet.Text(), "abc");
  EXPECT_EQ(changes.size(), 1u);

  // The handler runs during the commit, when the mode has just ended, and turns it on again. The
  // old editor still closes, and the queued call then opens a new one, which Escape drops together
  // with the mode.
  sheet.notices.change = [this](long, long) { sheet.EditMode(true); };
  typeIn("def");
  QApplication::processEvents();
  EXPECT_NE(view.indexWidget(view.currentIndex()), nullptr) << "the change handler kept the cell in edit mode";
  EXPECT_TRUE(sheet.EditMode());
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_FALSE(sheet.EditMode());
}

TEST_F(SheetViewTest, DropDownPickReachesTheCell) {
  at(2, 1);
  sheet.CellType(CellTypeComboBox);
  // Each entry ends with a tab, so the last tab adds no third entry.
  sheet.TypeComboBoxList("Survey\tHiRes\t");
  sheet.Action(ActionActiveCell);
  sheet.EditMode(true);
  QApplication::processEvents();
  auto* box = qobject_cast<QComboBox*>(view.indexWidget(view.currentIndex()));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 2);
  // Stands in for a person's pick; entries count from 0, so 1 is HiRes. The single change shows
  // that closing the box does not write again.
  emit box->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(sheet.Text(), "HiRes");
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SheetViewTest, ButtonColoursAndHiddenColumnsShowInThePixels) {
  at(0, 2);
  sheet.CellType(CellTypeButton);
  sheet.TypeButtonColor(65535);
  at(2, 1);
  sheet.CellType(CellTypeButton);
  sheet.TypeButtonColor(12632256);
  sheet.TypeButtonText("");
  // Colour numbers hold red in the lowest byte: 255 is pure red and 16711680, which is 255 *
  // 65536, pure blue. Row -1 addresses the whole column.
  for (auto [col, colour] : {std::pair(3L, 255), std::pair(4L, 16711680)}) {
    at(col, -1);
    sheet.BackColor(colour);
  }
  QApplication::processEvents();

  QRect header = view.cellRect(0, 2);
  // Three pixels in from the corner is past the button's one pixel shaded edge and so on its plain
  // face.
  EXPECT_EQ(pixelAt(header.topLeft() + QPoint(3, 3)), QColor(255, 255, 0)) << "the yellow row-header button";
  EXPECT_EQ(pixelAt(view.viewport()->mapTo(&view, centreOf(2, 1))), QColor(192, 192, 192));
  QPoint third = view.viewport()->mapTo(&view, centreOf(3, 4));
  EXPECT_EQ(pixelAt(third), QColor(255, 0, 0));

  at(3, -1);
  sheet.ColHidden(true);
  QApplication::processEvents();
  EXPECT_FALSE(view.cellShown(3, 4));
  EXPECT_EQ(pixelAt(third), QColor(0, 0, 255)) << "the next column moved into the hidden one's place";
  at(3, 4);
  EXPECT_EQ(sheet.BackColor(), 255) << "the hidden column keeps its cells";
}

TEST_F(SheetViewTest, GotoCellScrollsTheRowToTopOrBottom) {
  sheet.MaxRows(200);
  at(1, 20);
  sheet.Action(ActionGotoCell);
  // rowAt counts from 0, so 19 is sheet row 20 at the very top.
  EXPECT_EQ(view.rowAt(0), 19);
  at(1, 150);
  sheet.Position(PositionBottom);
  sheet.Action(ActionGotoCell);
  QRect cell = view.cellRect(1, 150);
  EXPECT_TRUE(view.cellShown(1, 150));
  // Row 150 has index 149; a top index below 140 means that at least ten rows are shown above it.
  EXPECT_LT(view.rowAt(0), 140) << "the row is at the bottom, not the top";
  EXPECT_LE(cell.bottom(), view.viewport()->geometry().bottom());
  EXPECT_FALSE(view.cellShown(1, 2));
}

TEST_F(SheetViewTest, FrozenColumnStaysInViewWhenScrolledSideways) {
  for (long col = 1; col <= 6; ++col) sheet.ColWidth(col, 20);
  at(1, -1);
  sheet.BackColor(65280);
  sheet.ColsFrozen(1);
  QApplication::processEvents();
  QPoint first = view.viewport()->mapTo(&view, centreOf(1, 3));
  // Six columns of 20 characters are wider than the view, so at the far right column 1 has left
  // the main table and only the frozen table can still paint the green at that point.
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_EQ(pixelAt(first), QColor(0, 255, 0));
}

// Moving the active cell far right scrolls the sheet; the frozen column's header still
// shows its own caption, pixel for pixel as before.
TEST_F(SheetViewTest, FrozenColumnKeepsItsHeaderWhenTheActiveCellScrollsRight) {
  for (long col = 1; col <= 6; ++col) {
    sheet.ColWidth(col, 20);
    at(col, 0);
    sheet.Text(col == 1 ? "Function" : "Option " + std::to_string(col));
  }
  sheet.ColsFrozen(1);
  QApplication::processEvents();
  // Taken before scrolling, because cellRect follows the main table and would move with it.
  const QRect header(view.cellRect(1, 0).topLeft(), view.cellRect(1, 0).size());
  const QImage before = view.grab(header).toImage();
  at(6, 3);
  sheet.Action(ActionActiveCell);
  QApplication::processEvents();
  // Without real scrolling the two pictures would match even if the frozen header did not work.
  ASSERT_GT(view.horizontalScrollBar()->value(), 0) << "the sheet scrolled";
  EXPECT_TRUE(view.grab(header).toImage() == before) << "the header shows another caption";
}

TEST_F(SheetViewTest, PrintCarriesTheTitleSetBefore) {
  RecordingPrintDevice device(QSizeF(210, 297), 600, 600);
  view.setPrintDevice(&device);
  at(2, 0);
  sheet.Text("Region");
  at(2, 1);
  sheet.Text("C 1s");
  sheet.PrintJobName("Print Recipe Sample");
  sheet.Action(ActionPrint);
  EXPECT_EQ(device.title(), "Print Recipe Sample");
  std::vector<QString> texts;
  for (const PrintRecord& record : device.records())
    if (record.kind == "text") texts.push_back(record.text);
  // The title, the column header and the cell text are the three expected at least; the title is
  // drawn first.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Print Recipe Sample");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "C 1s"), texts.end());
}

TEST_F(SheetViewTest, WithoutADevicePrintShowsThePreviewUnderTheTitle) {
  sheet.PrintJobName("Print Recipe Sample");
  bool shown = false;
  // Has to be set up before the print action, since the preview opens and is hidden again while
  // that call runs.
  script.expectForm("Print Recipe Sample", [&](ModalDialog& preview) {
    shown = preview.isShown();
    preview.hide();
  });
  sheet.Action(ActionPrint);
  EXPECT_TRUE(shown);
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace ui::grid

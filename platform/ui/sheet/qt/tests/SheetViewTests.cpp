/*
 * Drives a live SheetView with simulated keys and clicks and checks both the Book behind it and
 * what the widget shows. Input goes to the cell area or its editor, and results are read from the
 * book, its event handlers or the grabbed pixels. Changes made in the book reach the widget
 * through a queued refresh, so tests process events, or call refresh, before looking at the view.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "uitesting/UiTest.h"
#include "sheet/qt/SheetView.h"

namespace sheet {
namespace {

// A protected sheet whose column 8 is unlocked, in a view.
class SheetViewTest : public ui::testing::UiTest {
 protected:
  // Cells are locked unless told otherwise, so protecting the sheet leaves just H2:H10 open to
  // typing. The view is shown because the tests rely on visibility and geometry.
  SheetViewTest() {
    FormatChange unlocked;
    unlocked.locked = false;
    book.applyFormat({2, 8, 10, 8}, unlocked);
    book.setSheetProtected(true);
    view.resize(800, 400);
    view.show();
    QApplication::processEvents();
  }

  // The first key opens the editor, which takes the focus and the rest.
  void typeInto(int row, int col, const QString& text) {
    book.setActiveCell(row, col);
    QTest::keyClick(view.cellArea(), text.at(0).toLatin1());
    // In a locked cell the editor stays hidden, and the remaining keys go to the cell area, as a
    // user's would.
    QWidget* focus = view.editor()->isVisible() ? static_cast<QWidget*>(view.editor()) : view.cellArea();
    QTest::keyClicks(focus, text.mid(1));
    QTest::keyClick(focus, Qt::Key_Return);
  }

  Book book;
  SheetView view{book};
};

TEST_F(SheetViewTest, TypingIsRefusedInLockedCellsAndTakenInUnlockedOnes) {
  book.setNumberRC(2, 7, 1);
  typeInto(2, 7, "42");
  EXPECT_EQ(book.numberRC(2, 7), 1);
  typeInto(2, 8, "42");
  EXPECT_EQ(book.numberRC(2, 8), 42);
  // Return was pressed in row 2, so the active cell is now in row 3.
  EXPECT_EQ(book.row(), 3) << "Enter moves down";
}

TEST_F(SheetViewTest, TheEndEditHandlerReplacesOrCancelsWhatWasTyped) {
  // The handler may change the text in place. For "no" it sets cancel as well, and the cell keeps
  // the earlier "*y" although the text was altered too.
  book.events().endEdit = [](std::string& text, bool& cancel) {
    if (text == "no") cancel = true;
    text = "*" + text;
  };
  typeInto(2, 8, "y");
  EXPECT_EQ(book.textRC(2, 8), "*y");
  typeInto(2, 8, "no");
  EXPECT_EQ(book.textRC(2, 8), "*y");
}

TEST_F(SheetViewTest, AKeyClearedByTheHandlerIsNotHandledByTheSheet) {
  std::vector<std::pair<int, int>> keys;
  book.events().keyDown = [&](int& key, int& shift) {
    keys.emplace_back(key, shift);
    // Clearing both values tells the sheet that the key has been dealt with; shift 2 stands for
    // Ctrl.
    if (shift == 2) key = shift = 0;
  };
  book.setActiveCell(2, 8);
  QTest::keyClick(view.cellArea(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view.cellArea(), Qt::Key_Delete);
  // QTest sends the press of Ctrl (17) before V (86), so the handler sees two keys for one
  // shortcut. Delete (46) comes with no modifier.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{17, 2}, {86, 2}, {46, 0}})) << "Ctrl itself first";
  QTest::keyClick(view.cellArea(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(view.editor()->isVisible());
}

TEST_F(SheetViewTest, MouseClicksSelectAndReportTheirCell) {
  std::pair<int, int> right;
  int downs = 0;
  book.events().rightClick = [&](int row, int col) { right = {row, col}; };
  book.events().mouseDown = [&](int, int, int, int) { ++downs; };
  QRect c3 = view.rangeRect({3, 3, 3, 3});
  // A scroll area takes its mouse events on the viewport, so the click is sent there and not to
  // the cell area itself.
  QTest::mouseClick(static_cast<QAbstractScrollArea*>(view.cellArea())->viewport(), Qt::LeftButton, {}, c3.center());
  EXPECT_EQ(book.row(), 3);
  EXPECT_EQ(book.col(), 3);
  QRect d5 = view.rangeRect({5, 4, 5, 4});
  QTest::mouseClick(static_cast<QAbstractScrollArea*>(view.cellArea())->viewport(), Qt::RightButton, {}, d5.center());
  EXPECT_EQ(right, std::make_pair(5, 4));
  // One press from each button: the right click reports a mouse down too.
  EXPECT_EQ(downs, 2);
}

TEST_F(SheetViewTest, ControlsAreWidgetsWhoseChangesAndCodeChangesAreReported) {
  // From 0.2 to 1 across and 7 to 8 down puts the box in A8; the list, from 1 to 3, covers B8 and
  // C8.
  int box = book.objCreate(ObjectKind::CheckBox, {0.2, 7, 1, 8});
  int list = book.objCreate(ObjectKind::DropDown, {1, 7, 3, 8});
  book.object(list).items = "None;One engaged;Both engaged";
  // The items were written straight into the object, so the view is refreshed by hand before its
  // widgets are asked for.
  view.refresh();
  std::vector<int> changed, clicked;
  book.events().objValueChanged = [&](const std::string&, int id) { changed.push_back(id); };
  book.events().objClick = [&](const std::string&, int id) { clicked.push_back(id); };
  auto* check = qobject_cast<QCheckBox*>(view.control(box));
  ASSERT_NE(check, nullptr);
  check->click();
  EXPECT_EQ(book.object(box).value, 1);
  EXPECT_EQ(clicked, std::vector<int>{box});
  book.setObjValue(list, 2);
  QApplication::processEvents();
  EXPECT_EQ(qobject_cast<QComboBox*>(view.control(list))->currentIndex(), 2);
  // The box was changed by a click and the list by code, and both are reported, in that order.
  EXPECT_EQ(changed, (std::vector<int>{box, list}));
  QRect cell = view.rangeRect({8, 2, 8, 2});
  // The list's upper edge at 7 is where row 8 begins.
  EXPECT_EQ(view.control(list)->geometry().top(), cell.top());
}

// Whether a line runs down column x of a cell, all of its height but the top and bottom lines.
bool lineDown(const QImage& shown, const QRect& cell, int x) {
  // A single white pixel is enough to show that no line runs the whole way.
  for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
    if (shown.pixelColor(x, y) == QColor(Qt::white)) return false;
  return true;
}

TEST_F(SheetViewTest, TextRunningIntoEmptyNeighboursIsCrossedByNoGridLine) {
  book.setTextRC(2, 2, "Binding energy of the strongest peak");
  book.setTextRC(3, 2, "C 1s");
  QApplication::processEvents();
  const QImage shown = static_cast<QAbstractScrollArea*>(view.cellArea())->viewport()->grab().toImage();
  const QRect run = view.rangeRect({2, 2, 2, 2});
  const QRect single = view.rangeRect({3, 2, 3, 2});
  int line = -1;
  // The line may fall a pixel or so off the cell's edge, so it is first located beside B3, whose
  // short text leaves it in place, and then looked for at the same spot beside B2.
  for (int x = single.right() - 1; x <= single.right() + 2 && line < 0; ++x)
    if (lineDown(shown, single, x)) line = x;
  ASSERT_GE(line, 0) << "a cell whose text fits keeps its grid line";
  for (int x = line - 1; x <= line + 1; ++x) EXPECT_FALSE(lineDown(shown, run, x)) << x;
}

TEST_F(SheetViewTest, TheViewScrollsToTheActiveCellWhenKeysOrCodeMoveIt) {
  const QRect shown = static_cast<QAbstractScrollArea*>(view.cellArea())->viewport()->rect();
  // Events are processed first, so that a queued refresh has run before the cell's rectangle is
  // measured.
  auto whollyShown = [&] {
    QApplication::processEvents();
    const QRect cell = view.rangeRect({book.row(), book.col(), book.row(), book.col()});
    return cell.left() >= 0 && cell.top() >= 0 && cell.right() <= shown.right() && cell.bottom() <= shown.bottom();
  };
  book.setActiveCell(2, 40);
  EXPECT_TRUE(whollyShown()) << "column 40 by code";
  book.setActiveCell(300, 3);
  EXPECT_TRUE(whollyShown()) << "row 300 by code";
  book.setActiveCell(1, 1);
  EXPECT_TRUE(whollyShown()) << "back to A1";
  for (int k = 0; k < 30; ++k) QTest::keyClick(view.cellArea(), Qt::Key_Right);
  // Thirty steps right from column 1 end in column 31.
  EXPECT_EQ(book.col(), 31);
  EXPECT_TRUE(whollyShown()) << "column 31 by key";
}

TEST_F(SheetViewTest, RowHeadingsTakeTheWidthSetForTheirTexts) {
  // Measured before the change, so the test depends on the 900 twips added and not on the default
  // width.
  const int left = view.rangeRect({1, 1, 1, 1}).left();
  book.setRowText(1, "Unscanned secs");
  book.setRowHeadingWidthTwips(kRowHeadingTwips + 900);
  QApplication::processEvents();
  EXPECT_EQ(book.rowText(1), "Unscanned secs");
  EXPECT_EQ(book.rowText(2), "");
  EXPECT_EQ(view.rangeRect({1, 1, 1, 1}).left() - left, 60);  // 900 twips at 96 dpi
  EXPECT_THROW(book.setRowHeadingWidthTwips(-1), BookError);
}

TEST_F(SheetViewTest, TabsShowTheSheetsAndChooseOne) {
  book.setNumSheets(3);
  book.setSheetName(2, "Peaks");
  book.view().showTabs = true;
  // Lets the queued refresh bring the tabs in line with the book.
  QApplication::processEvents();
  ASSERT_EQ(view.tabs()->count(), 3);
  EXPECT_EQ(view.tabs()->tabText(1), "Peaks");
  // Tab 1 is sheet 2, as tabs count from 0; selecting it sets the book's sheet.
  view.tabs()->setCurrentIndex(1);
  EXPECT_EQ(book.sheet(), 2);
  book.view().showTabs = false;
  // Called directly, so the changed setting takes effect without waiting for a queued refresh.
  view.refresh();
  EXPECT_FALSE(view.tabs()->isVisible());
}

}  // namespace
}  // namespace sheet

/*
 * Drives a visible grid over the recipe table with simulated clicks and keys, then checks the
 * recordset, the stored table and the notices. The fixture logs change and afterColUpdate in
 * events, in the order they come. Rows count from 0 and IDs from 1, so row 1 is the record with ID
 * 2, HiRes.
 */
#include <QComboBox>

#include "BindingTest.h"
#include "data/BoundGrid.h"
#include "data/Navigator.h"

namespace ui::data {
namespace {

// Follows the field order of the table, so the same numbers serve for grid columns and recordset
// fields.
enum Column { ID, Name, Scanned, CBE, Res };

class BoundGridTest : public testing::BindingTest {
 protected:
  BoundGridTest() {
    // Attached before open, so the rows reach the grid through the data control's signals.
    grid.DataSource(&data);
    open();
    grid.resize(500, 300);
    grid.show();
    grid.notices.change = [this] { events.push_back("change " + std::to_string(grid.Col())); };
    grid.notices.afterColUpdate = [this](int col) {
      // Reads the field while the notice runs, which shows that the value was written before it.
      events.push_back("after " + std::to_string(col) + " " + textOf(data.Recordset()->Fields(col)->Value()));
    };
  }

  static std::string textOf(const com::Variant& value) { return value.isNull() ? "Null" : value.toString(); }

  QPoint centreOf(long row, int col) { return grid.visualRect(grid.model()->index(row, col)).center(); }

  void click(long row, int col) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(row, col)); }

  // Types into the current cell: the first key opens the editor.
  void typeIn(const QString& text) {
    QTest::keyClicks(&grid, text.left(1));
    // The remaining keys must go to the editor, which exists once the first key has reached the
    // grid.
    QWidget* editor = grid.indexWidget(grid.currentIndex());
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(editor, nullptr) << "an editor is open";
    ASSERT_TRUE(editor->isVisible()) << "the editor is shown";
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt queues the commit that Return causes, so the events have to run before the value can be
    // checked.
    QApplication::processEvents();
  }

  // Destroyed before the base class's data control, to which it is connected.
  BoundGrid grid;
  std::vector<std::string> events;
};

TEST_F(BoundGridTest, ColumnsComeFromTheFieldsAndRowsFromTheRecordset) {
  // No columns were set, so the grid made one for each of the five fields.
  ASSERT_EQ(grid.ColumnCount(), 5);
  EXPECT_EQ(grid.model()->headerData(Name, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(grid.model()->index(1, Name).data().toString(), "HiRes");
  EXPECT_EQ(grid.model()->index(0, Scanned).data(Qt::CheckStateRole), Qt::Checked);
  EXPECT_EQ(grid.storedValue(2, CBE).toDouble(), 100);
}

TEST_F(BoundGridTest, TheCurrentRowFollowsTheDataControlAndTheReverse) {
  std::vector<std::pair<long, int>> changes;
  grid.notices.rowColChange = [&](long lastRow, int lastCol) { changes.push_back({lastRow, lastCol}); };
  data.MoveLast();
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.currentIndex().row(), 2);
  click(1, CBE);
  EXPECT_EQ(position(), 1);
  // One from open, one from MoveLast and one from the click on row 1.
  EXPECT_EQ(repositions, 3);
  click(1, Res);
  // Each pair is the cell that was left: row 0 for 2, row 2 for 1, then column CBE for Res within
  // row 1. The last is no move of the record, so repositions does not count it.
  EXPECT_EQ(changes, (std::vector<std::pair<long, int>>{{0, 0}, {2, 0}, {1, CBE}}));
}

TEST_F(BoundGridTest, AfterColumnUpdateFindsTheFieldWrittenAndTheRowIsStoredWhenLeft) {
  click(1, Name);
  typeIn("Wide");
  EXPECT_EQ(events, (std::vector<std::string>{"change 1", "after 1 Wide"}));
  EXPECT_EQ(storedName(2), "HiRes") << "not stored while the row is current";
  EXPECT_EQ(grid.cellValue(Name).toString(), "Wide");
  click(0, Name);
  EXPECT_EQ(storedName(2), "Wide");
  // Row 1 is no longer current, so this comes from the cache, which was emptied when the row was
  // stored.
  EXPECT_EQ(grid.model()->index(1, Name).data().toString(), "Wide");
}

TEST_F(BoundGridTest, AFailingStoreKeepsTheRowCurrentWithItsEdit) {
  click(1, Name);
  // Record 1 already has this Name, so the click that leaves row 1 makes the store fail on the
  // unique index.
  typeIn("Survey");
  script.expectMsgBox(testing::kDuplicate, vbOK);
  click(2, Name);
  // Nothing pending means that the expected message box did appear.
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.currentIndex().row(), 1);
  EXPECT_EQ(grid.cellValue(Name).toString(), "Survey");
  typeIn("Medium");
  click(2, Name);
  EXPECT_EQ(storedName(2), "Medium");
}

TEST_F(BoundGridTest, LockedColumnsAndCellsRefuseEdits) {
  grid.Columns(Name).Locked = true;
  grid.cellLocked = [](long row, int col) { return row == 1 && col == CBE; };
  click(0, Name);
  QTest::keyClicks(&grid, "x");
  EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr);
  // editCell checks the lock itself, not just the flags that keep an editor from opening.
  EXPECT_FALSE(grid.editCell(Name, com::Variant("x")));
  click(1, CBE);
  QTest::keyClicks(&grid, "7");
  EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr);
  click(0, CBE);
  typeIn("7");
  EXPECT_EQ(grid.cellValue(CBE).toDouble(), 7);
  // The refused attempts raised no notices; the edit in row 0 is the sole entry.
  EXPECT_EQ(events, (std::vector<std::string>{"change 3", "after 3 7"}));
}

TEST_F(BoundGridTest, CheckColumnClickWritesYesNo) {
  // Row 0 is current at first, so this single click both moves to row 1 and flips its box from
  // False to True.
  click(1, Scanned);
  EXPECT_TRUE(grid.cellValue(Scanned).toBool());
  EXPECT_EQ(events, (std::vector<std::string>{"change 2", "after 2 True"}));
  QTest::keyClick(&grid, Qt::Key_Space);
  EXPECT_FALSE(grid.cellValue(Scanned).toBool());
}

TEST_F(BoundGridTest, ADropDownColumnTakesItsEntries) {
  grid.Columns(Name).List = {"Survey2", "Fine"};
  click(2, Name);
  grid.edit(grid.currentIndex());
  auto* box = qobject_cast<QComboBox*>(grid.indexWidget(grid.currentIndex()));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isEditable());
  box->setCurrentIndex(1);
  // Setting the index from code does not raise activated, so the test sends the signal a user's
  // choice would.
  emit box->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(grid.cellValue(Name).toString(), "Fine");
}

TEST_F(BoundGridTest, ANewRowHasItsCounterBeforeItIsStored) {
  EXPECT_TRUE(grid.addRow());
  // Three stored records and the one being added.
  EXPECT_EQ(grid.model()->rowCount(), 4);
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.cellValue(ID).toLong(), 4);
  // The new row is current in column 0, the counter, so go to Name before typing.
  grid.Col(Name);
  typeIn("Added");
  click(0, Name);
  EXPECT_EQ(storedName(4), "Added");
  // Still four: the stored record has taken the place of the extra line.
  EXPECT_EQ(grid.model()->rowCount(), 4);
  EXPECT_EQ(grid.model()->index(3, Name).data().toString(), "Added");

  click(3, Name);
  EXPECT_TRUE(grid.deleteRow());
  EXPECT_EQ(grid.model()->rowCount(), 3);
  // The deleted record was the last, so the one before it becomes current.
  EXPECT_EQ(grid.Row(), 2);
}

// Ways of leaving a row whose edit was committed with Return.
enum class RowMove { Click, DownKey, DataControl };

std::string moveName(const ::testing::TestParamInfo<RowMove>& info) {
  // Indexed by the enum's value, so the names must stay in the order of RowMove.
  static const char* const names[] = {"Click", "DownKey", "DataControl"};
  return names[static_cast<int>(info.param)];
}

class TypingAfterReturnTest : public BoundGridTest, public ::testing::WithParamInterface<RowMove> {};

// The row left is stored; typing then edits the cell the move made current, in a grid whose
// first column is hidden.
TEST_P(TypingAfterReturnTest, TypingEditsTheNewCurrentCell) {
  grid.Columns(ID).Visible = false;
  grid.applyColumns();
  click(0, Name);
  typeIn("Wide");
  switch (GetParam()) {
    case RowMove::Click: click(1, Name); break;
    case RowMove::DownKey: QTest::keyClick(&grid, Qt::Key_Down); break;
    case RowMove::DataControl: data.MoveNext(); break;
  }
  EXPECT_EQ(storedName(1), "Wide");
  // The column is kept across all three kinds of move and does not fall back to the hidden first
  // one.
  ASSERT_EQ(grid.currentIndex(), grid.model()->index(1, Name));
  typeIn("Thin");
  EXPECT_EQ(grid.cellValue(Name).toString(), "Thin");
  click(2, Name);
  EXPECT_EQ(storedName(2), "Thin");
}

INSTANTIATE_TEST_SUITE_P(Moves, TypingAfterReturnTest,
                         ::testing::Values(RowMove::Click, RowMove::DownKey, RowMove::DataControl), moveName);

TEST_F(BoundGridTest, KeyPressMayChangeOrSwallowTheCharacter) {
  grid.notices.keyPress = [](int& ch) { ch = ch == 'q' ? 0 : std::toupper(ch); };
  click(0, Name);
  // The first character goes through the grid and the others through the editor, so both must pass
  // keyPress: a becomes A, q is swallowed and b becomes B.
  typeIn("aqb");
  EXPECT_EQ(grid.cellValue(Name).toString(), "AB");
}

TEST_F(BoundGridTest, ASeparateNavigatorMovesTheGrid) {
  // Works on the same data control as the grid but has a caption of its own.
  Navigator navigator(data);
  navigator.Caption("Scofield Navigator");
  navigator.lastButton()->click();
  EXPECT_EQ(grid.Row(), 2);
  navigator.previousButton()->click();
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(navigator.Caption(), "Scofield Navigator");
}

}  // namespace
}  // namespace ui::data

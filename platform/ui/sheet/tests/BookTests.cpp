/*
 * Drives a Book directly, with no window or file, and compares what its getters give back after
 * sheets, cells, formats, names, protection, edits, sorts and clipboard text have been changed. No
 * test shares a Book with another, so their order does not matter. Sheets, rows and columns count
 * from one in the calls, while the list from sheets() is indexed from zero. A Range is written as
 * first row, first column, last row, last column, so {1, 1, 4, 3} is A1:C4. Refused arguments are
 * expected as a thrown BookError, refused typing as a false result.
 */
#include <gtest/gtest.h>

#include "sheet/Book.h"
#include "sheet/ScopedUnprotect.h"

namespace sheet {
namespace {

// Sheet names must be unique without regard to case, so "peaks" collides with "Peaks", and may not
// hold a colon. Text goes to the active sheet alone, which is why sheet 1 still reads empty. A
// book keeps at least one sheet.
TEST(Sheets, AreCountedNamedAndChosenFromOne) {
  Book book;
  book.setNumSheets(3);
  EXPECT_EQ(book.numSheets(), 3);
  EXPECT_EQ(book.sheetName(3), "Sheet3");
  book.setSheetName(2, "Peaks");
  book.setSheet(2);
  EXPECT_EQ(book.sheet(), 2);
  book.setTextRC(1, 1, "on peaks");
  book.setSheet(1);
  EXPECT_EQ(book.textRC(1, 1), "");
  EXPECT_THROW(book.setSheet(4), BookError);
  EXPECT_THROW(book.setSheetName(1, "peaks"), BookError);
  EXPECT_THROW(book.setSheetName(1, "a:b"), BookError);
  EXPECT_THROW(book.setNumSheets(0), BookError);
}

// The last row and the last column are found separately: B4 gives row 4 and F2 gives column 6,
// though F4 itself is empty. The bold I9 counts for neither, and an empty book answers 0. Past the
// limits, reading throws as well as writing.
TEST(Cells, LastRowAndColumnFollowTheDataNotTheFormats) {
  Book book;
  EXPECT_EQ(book.lastRow(), 0);
  book.setTextRC(4, 2, "x");
  book.setNumberRC(2, 6, 1);
  FormatChange bold;
  bold.font = Font{};
  bold.font->bold = true;
  book.applyFormat({9, 9, 9, 9}, bold);
  EXPECT_EQ(book.lastRow(), 4);
  EXPECT_EQ(book.lastCol(), 6);
  book.setMaxRow(100);
  book.setMaxCol(10);
  EXPECT_THROW(book.setTextRC(101, 1, "x"), BookError);
  EXPECT_THROW(book.numberRC(1, 11), BookError);
}

// Clearing destroys what the next pass needs, so the book is built anew for each kind. A cell
// without its format falls back to kGeneral.
TEST(Cells, EditClearTakesValuesFormatsOrBothOfTheSelection) {
  for (Clear what : {Clear::Values, Clear::Formats, Clear::All}) {
    Book book;
    book.setNumberRC(1, 1, 2.5);
    FormatChange change;
    change.numberFormat = "0.00";
    book.applyFormat({1, 1, 1, 1}, change);
    book.setSelection(1, 1, 1, 1);
    book.editClear(what);
    bool valuesGone = what != Clear::Formats, formatsGone = what != Clear::Values;
    EXPECT_EQ(book.cellType(1, 1) == CellType::Empty, valuesGone);
    EXPECT_EQ(book.cellFormat(1, 1).numberFormat == kGeneral, formatsGone);
  }
}

// A FormatChange alters only the parts that are set, so the red change leaves B1 its Courier,
// bold, borders and fill. For A1:C1 the outer left and right borders go to A1 and C1, and the
// edges of B1 come from innerVertical.
TEST(Formats, PartsApplyAloneAndInnerBordersGoBetweenCells) {
  Book book;
  FormatChange header;
  header.font = Font{"Courier", 9, true};
  Border thin{BorderStyle::Thin, 0};
  header.left = header.right = header.top = header.bottom = header.innerVertical = thin;
  header.fill = Fill{1, 0x00FFFF, 0xFFFFFF};
  book.applyFormat({1, 1, 1, 3}, header);
  FormatChange red;
  // Colours hold red in the lowest byte, so 255 is pure red.
  red.fontColour = 255;
  book.applyFormat({1, 2, 1, 2}, red);
  const CellFormat& middle = book.cellFormat(1, 2);
  EXPECT_EQ(middle.font.name, "Courier");
  EXPECT_TRUE(middle.font.bold);
  EXPECT_EQ(middle.font.colour, 255u);
  EXPECT_EQ(middle.left, thin);
  EXPECT_EQ(middle.right, thin);
  EXPECT_EQ(middle.fill.foreground, 0x00FFFFu);
  EXPECT_EQ(book.cellFormat(1, 1).font.colour, 0u);
  FormatChange noInner = header;
  // With the inner border unset, the same header leaves B1 without a left border, while A1 still
  // gets the outer one.
  noInner.innerVertical.reset();
  Book other;
  other.applyFormat({1, 1, 1, 3}, noInner);
  EXPECT_EQ(other.cellFormat(1, 2).left.style, BorderStyle::None);
  EXPECT_EQ(other.cellFormat(1, 1).left, thin);
}

// In character units a width counts 256ths of a character: 256 * 10 is ten characters, stored as
// ten times kTwipsPerCharacter. Reading converts back by the unit in force. The fitted column must
// be wider than its 21-character heading at that rate.
TEST(Columns, WidthsInCharactersOrTwipsHiddenAndFitted) {
  Book book;
  book.setColWidthUnits(WidthUnits::Twips);
  book.setColWidth(2, 2000);
  EXPECT_EQ(book.colWidthTwips(2), 2000);
  book.setColWidthUnits(WidthUnits::Characters);
  book.setColWidth(3, 256 * 10);
  EXPECT_EQ(book.colWidthTwips(3), 10 * kTwipsPerCharacter);
  EXPECT_EQ(book.colWidth(3), 2560);
  book.setColHidden(2, true);
  EXPECT_TRUE(book.colHidden(2));
  book.setTextRC(1, 4, "A rather long heading");
  book.setTextRC(2, 4, "x");
  book.setColWidthAuto(1, 4, 1, 4);
  EXPECT_GT(book.colWidthTwips(4), static_cast<int>(std::string("A rather long heading").size()) * kTwipsPerCharacter);
  book.setRowHeight(3, 400);
  EXPECT_EQ(book.rowHeight(3), 400);
  EXPECT_EQ(book.rowHeight(4), kDefaultRowTwips);
}

// "Areas" names no sheet, so it is tied to sheet 2, which is active at that moment. Used from
// sheet 1 it still adds 4 and 6 to 10; column H of sheet 1 would give 0. "B2" is refused because
// it reads as a cell. Deleting the name turns the formula that uses it into #NAME?.
TEST(Names, AreReadOnTheSheetActiveWhenDefinedAndRefusedWhenInvalid) {
  Book book;
  book.setNumSheets(2);
  book.setSheet(2);
  book.setNumberRC(1, 8, 4);
  book.setNumberRC(2, 8, 6);
  book.setDefinedName("Areas", "$H$1:$H$20");
  book.setSheet(1);
  book.setFormulaRC(1, 1, "SUM(areas)");
  EXPECT_EQ(book.numberRC(1, 1), 10);
  EXPECT_EQ(book.definedName("AREAS"), "$H$1:$H$20");
  for (const char* bad : {"", "1st", "B2", "with blank"}) EXPECT_THROW(book.setDefinedName(bad, "$A$1"), BookError);
  EXPECT_THROW(book.setDefinedName("Good", "not a reference"), BookError);
  book.deleteDefinedName("Areas");
  EXPECT_EQ(book.formattedTextRC(1, 1), "#NAME?");
}

// Columns 2, 8 and 21 unlocked on a protected sheet, as the Areas sheet has them.
class ProtectedSheet : public ::testing::Test {
 protected:
  ProtectedSheet() {
    FormatChange unlocked;
    unlocked.locked = false;
    for (int col : {2, 8, 21}) book.applyFormat({2, col, 5, col}, unlocked);
    book.setSheetProtected(true);
  }
  Book book;
};

// Protection guards the typing path, startEdit and endEdit, and not the program's own setters:
// setNumberRC still fills the locked G2.
TEST_F(ProtectedSheet, TypingIsRefusedInLockedCellsAndTakenInUnlockedOnes) {
  book.setActiveCell(2, 7);
  std::string edit;
  EXPECT_FALSE(book.startEdit(edit));
  EXPECT_FALSE(book.endEdit("5"));
  EXPECT_EQ(book.cellType(2, 7), CellType::Empty);
  book.setActiveCell(2, 8);
  EXPECT_TRUE(book.startEdit(edit));
  EXPECT_TRUE(book.endEdit("5"));
  EXPECT_EQ(book.numberRC(2, 8), 5);
  book.setNumberRC(2, 7, 1);
  EXPECT_EQ(book.numberRC(2, 7), 1);
}

// The exception leaves the block while the guard is alive, so its destructor must restore the
// state. Sheet 2 was unprotected before and has to stay so: the former state comes back, not
// protection everywhere.
TEST_F(ProtectedSheet, AScopedUnprotectPutsProtectionBackOnEveryWayOut) {
  book.setNumSheets(2);
  book.setBookProtected(true);
  try {
    ScopedUnprotect open(book);
    EXPECT_FALSE(book.sheetProtected());
    EXPECT_FALSE(book.bookProtected());
    throw BookError("rebuild failed");
  } catch (const BookError&) {}
  EXPECT_TRUE(book.sheets()[0].isProtected);
  EXPECT_FALSE(book.sheets()[1].isProtected);
  EXPECT_TRUE(book.bookProtected());
}

// The endEdit handler runs before the cell is written, so it can swap the text by reference, and
// on the second edit it still finds the old "Y". Cancelling makes the call return false. The
// startEdit handler sees a formula with its equals sign, as the user would type it.
TEST(EditEvents, EndEditMayReplaceTheTextOrCancelAndStartEditMayCancel) {
  Book book;
  book.setActiveCell(3, 2);
  book.events().endEdit = [](std::string& text, bool&) { text = text == "y" ? "Y" : "N"; };
  ASSERT_TRUE(book.endEdit("y"));
  EXPECT_EQ(book.textRC(3, 2), "Y");
  book.events().endEdit = [&](std::string&, bool& cancel) {
    EXPECT_EQ(book.textRC(3, 2), "Y");
    cancel = true;
  };
  EXPECT_FALSE(book.endEdit("N"));
  EXPECT_EQ(book.textRC(3, 2), "Y");
  book.setFormulaRC(3, 2, "1+1");
  std::string seen;
  book.events().startEdit = [&](std::string& text, bool& cancel) {
    seen = text;
    cancel = true;
  };
  std::string edit;
  EXPECT_FALSE(book.startEdit(edit));
  EXPECT_EQ(seen, "=1+1");
}

// The target cell is settled before the handler runs. Although the handler goes to A1 of sheet 2,
// the formula lands in C4 of sheet 1.
TEST(EditEvents, TheEditedCellTakesTheTextAlsoWhenTheHandlerMovesAway) {
  Book book;
  book.setNumSheets(2);
  book.setActiveCell(4, 3);
  book.events().endEdit = [&](std::string&, bool&) {
    book.setSheet(2);
    book.setActiveCell(1, 1);
  };
  ASSERT_TRUE(book.endEdit("=2*3"));
  book.setSheet(1);
  EXPECT_EQ(book.numberRC(4, 3), 6);
  EXPECT_EQ(book.formulaRC(4, 3), "2*3");
}

TEST(EditEvents, SelectionChangesAreReported) {
  Book book;
  int changes = 0;
  book.events().selChange = [&] { ++changes; };
  book.setActiveCell(2, 2);
  book.setSelectionText("$A$1:$C$4");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(book.selection(), (Range{1, 1, 4, 3}));
  EXPECT_EQ(book.selectionText(), "$A$1:$C$4");
  EXPECT_THROW(book.setSelectionText("Other!A1"), BookError);
}

// Column 3 carries the original order, so it shows where each row went. Key 1 puts rows 2 and 4
// first; they tie on 9 and keep their order. Of the others, key 2 puts row 3 (1) before rows 1 and
// 5 (both 5), giving 2, 4, 3, 1, 5. With no keys at all nothing moves.
TEST(Sort, ThreeKeysAscendingStableWithNoneForMinusOne) {
  Book book;
  // key1, key2, original order
  const int rows[][3] = {{2, 5, 1}, {1, 9, 2}, {2, 1, 3}, {1, 9, 4}, {2, 5, 5}};
  for (int i = 0; i < 5; ++i) {
    book.setNumberRC(i + 2, 1, rows[i][0]);
    book.setNumberRC(i + 2, 2, rows[i][1]);
    book.setNumberRC(i + 2, 3, rows[i][2]);
  }
  book.sort({2, 1, 6, 3}, true, {1, 2, -1});
  const int expected[] = {2, 4, 3, 1, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(book.numberRC(i + 2, 3), expected[i]) << i;
  book.sort({2, 1, 6, 3}, true, {-1, -1, -1});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(book.numberRC(i + 2, 3), expected[i]) << i;
}

TEST(Sort, NumbersComeBeforeTextsAndBlanksLast) {
  Book book;
  book.setTextRC(1, 1, "b");
  book.setNumberRC(3, 1, 7);
  book.setTextRC(4, 1, "A");
  book.setNumberRC(5, 1, -1);
  book.sort({1, 1, 5, 1}, true, {1, -1, -1});
  EXPECT_EQ(book.textRC(1, 1), "-1");
  EXPECT_EQ(book.textRC(2, 1), "7");
  EXPECT_EQ(book.textRC(3, 1), "A");
  EXPECT_EQ(book.textRC(4, 1), "b");
  EXPECT_EQ(book.cellType(5, 1), CellType::Empty);
}

// With false the columns are reordered by the values in row 1, so 3 and 1 change places. The
// formula moves from A2 to B2 and its reference follows to B1, giving 3 * 2 = 6. A key of 0 means
// none here, as -1 does.
TEST(Sort, ColumnsSortByARow) {
  Book book;
  book.setNumberRC(1, 1, 3);
  book.setNumberRC(1, 2, 1);
  book.setFormulaRC(2, 1, "A1*2");
  book.sort({1, 1, 2, 2}, false, {1, 0, 0});
  EXPECT_EQ(book.numberRC(1, 1), 1);
  EXPECT_EQ(book.formulaRC(2, 2), "B1*2");
  EXPECT_EQ(book.numberRC(2, 2), 6);
}

// Tabs part the columns and CR LF the rows; an empty cell gives an empty field and a formula gives
// its result. Pasting starts at the single selected cell C5 and spreads beyond it, so the 3
// arrives in D6 as a plain number.
TEST(Clip, TheSelectionAsTextGoesOutAndComesBackIn) {
  Book book;
  book.setNumberRC(1, 1, 1.5);
  book.setTextRC(1, 2, "Y");
  book.setFormulaRC(2, 2, "A1*2");
  book.setSelection(1, 1, 2, 2);
  std::string text = book.clip();
  EXPECT_EQ(text, "1.5\tY\r\n\t3");
  book.setSelection(5, 3, 5, 3);
  book.setClip(text);
  EXPECT_EQ(book.numberRC(5, 3), 1.5);
  EXPECT_EQ(book.textRC(5, 4), "Y");
  EXPECT_EQ(book.numberRC(6, 4), 3);
}

}  // namespace
}  // namespace sheet

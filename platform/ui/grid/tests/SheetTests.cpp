/*
 * Exercises the grid's cell model through its stateful address: a test picks a cell or block with
 * Col, Row, Col2, Row2 and BlockMode, and the next property or Action applies to what is picked.
 * SheetTest supplies a 5 by 4 sheet with helpers for addressing, and SheetNoticeTest adds handlers
 * that record edits and clicks. Program writes use the addressed setters, while a person's input
 * goes through typeText, pickEntry, clickButton and moveActiveCell, whose result tells whether it
 * was accepted. The address stays in force between calls and handlers can move it too, so each
 * step must select its cells before it reads or writes.
 */
#include "grid/Sheet.h"

#include <gtest/gtest.h>

#include "dialogstesting/ScriptedDialogs.h"

namespace ui::grid {
namespace {

// GoogleTest builds a new fixture for each test, so no address, style or handler carries over.
// Expected ranges and loop bounds below rely on the 5 columns and 4 rows set here.
class SheetTest : public ::testing::Test {
 protected:
  SheetTest() {
    sheet.MaxCols(5);
    sheet.MaxRows(4);
  }

  // BlockMode goes off first, or a block left by an earlier step would still take the next write.
  // Either argument may be -1 for a whole row or column, or 0 for a header.
  void at(long col, long row) {
    sheet.BlockMode(false);
    sheet.Col(col);
    sheet.Row(row);
  }

  // Passes the corners on unchanged, so reversed, -1 and oversized values reach the sheet as
  // given. BlockMode stays on until at() or the test turns it off.
  void block(long col, long row, long col2, long row2) {
    sheet.Col(col);
    sheet.Row(row);
    sheet.Col2(col2);
    sheet.Row2(row2);
    sheet.BlockMode(true);
  }

  // Reading this way moves the address to the one cell, so a test that still needs its block has
  // to select it again.
  std::string textAt(long col, long row) {
    at(col, row);
    return sheet.Text();
  }

  Sheet sheet;
};

struct Address {
  long col, row, col2, row2;
  bool block;
  CellRange expected;
};

// -1 stands for the data cells from 1 upwards, without header 0: column -1 with row 3 gives
// columns 1 to 5 of row 3.
TEST_F(SheetTest, AddressingSpreadsMinusOneOverTheDataCells) {
  const Address cases[] = {
      {2, 3, 9, 9, false, {2, 3, 2, 3}},                                      // one cell; Col2 and Row2 unused
      {-1, 3, 0, 0, false, {1, 3, 5, 3}},                                     // a row
      {2, -1, 0, 0, false, {2, 1, 2, 4}},                                     // a column
      {-1, -1, 0, 0, false, {1, 1, 5, 4}}, {4, 3, 2, 1, true, {2, 1, 4, 3}},  // corners in any order
      {2, 2, -1, 3, true, {1, 2, 5, 3}},   {3, 2, 9, 9, true, {3, 2, 5, 4}},  // clipped to the sheet
      {0, 1, 0, 4, true, {0, 1, 0, 4}},                                       // the row headers
  };
  for (const Address& c : cases) {
    block(c.col, c.row, c.col2, c.row2);
    // block() has just turned BlockMode on, so the case's own flag must come after it. In the
    // first case this makes the sheet ignore the 9, 9 corner and yield the single cell 2, 3.
    sheet.BlockMode(c.block);
    CellRange got = sheet.addressed();
    EXPECT_EQ(std::tie(got.col1, got.row1, got.col2, got.row2),
              std::tie(c.expected.col1, c.expected.row1, c.expected.col2, c.expected.row2))
        << c.col << "," << c.row << " to " << c.col2 << "," << c.row2;
  }
}

TEST_F(SheetTest, SettingsReachEveryCellOfTheBlockAndNoOther) {
  block(2, 2, 3, 3);
  sheet.BackColor(255);
  sheet.Text("x");
  for (long row = 1; row <= 4; ++row)
    for (long col = 1; col <= 5; ++col) {
      // True for 4 of the 20 cells; the other 16 must still show the default background and no
      // text.
      bool inside = col >= 2 && col <= 3 && row >= 2 && row <= 3;
      EXPECT_EQ(sheet.styleAt(col, row).back, inside ? 255 : vb::vbWindowBackground) << col << "," << row;
      EXPECT_EQ(sheet.textAt(col, row), inside ? "x" : "") << col << "," << row;
    }
}

// One text written to a cell of the given type, with what Text and Value should then return. The
// same text is also tried as typed input.
struct ValueRule {
  CellType type;
  const char* written;
  const char* text;  // nullptr: refused, the cell keeps "old"
  const char* value;
};

TEST_F(SheetTest, EachCellTypeKeepsOnlyTextsOfItsKind) {
  const ValueRule rules[] = {
      {CellTypeText, " any text ", " any text ", " any text "},
      {CellTypeNumber, " -2.5 ", "-2.5", "-2.5"},
      {CellTypeNumber, "1e3", "1e3", "1e3"},
      {CellTypeNumber, "abc", nullptr, nullptr},
      {CellTypeNumber, "", "", ""},
      {CellTypeInteger, "12", "12", "12"},
      {CellTypeInteger, "2.5", nullptr, nullptr},
      {CellTypeInteger, "-7.0", "-7", "-7"},
      {CellTypeCheckBox, "1", "1", "1"},
      {CellTypeCheckBox, "", "0", "0"},
      {CellTypeCheckBox, "True", "1", "1"},  // a Boolean written as text
      {CellTypeCheckBox, "-1", "1", "1"},
      {CellTypeCheckBox, "false", "0", "0"},
      {CellTypeCheckBox, "yes", nullptr, nullptr},
      {CellTypeButton, "caption", "caption", "caption"},
  };
  for (const ValueRule& rule : rules) {
    at(2, 2);
    // The cell is shared by all rules, so it returns to the text type first; a number type left by
    // the previous rule would refuse "old".
    sheet.CellType(CellTypeText);
    sheet.Text("old");
    // Changing the type leaves "old" in place even where the new type would refuse it, which is
    // how a refused write can be recognised.
    sheet.CellType(rule.type);
    sheet.Text(rule.written);
    EXPECT_EQ(sheet.Text(), rule.text ? rule.text : "old") << rule.type << " '" << rule.written << "'";
    EXPECT_EQ(sheet.Value(), rule.value ? rule.value : "old") << rule.type << " '" << rule.written << "'";
    // Typing must accept exactly the texts that the program write accepted. By now an accepted
    // text is already in the cell, so the result can't depend on the content changing.
    EXPECT_EQ(sheet.typeText(2, 2, rule.written), rule.text != nullptr) << "typed alike";
  }
}

TEST_F(SheetTest, TypedTextStopsAtTypeMaxEditLenAndLockButProgramWritesDoNot) {
  at(1, 1);
  // Four characters fit and five are refused whole, not cut short. The program write of 11
  // characters further down is kept in full.
  sheet.TypeMaxEditLen(4);
  EXPECT_TRUE(sheet.typeText(1, 1, "abcd"));
  EXPECT_FALSE(sheet.typeText(1, 1, "abcde"));
  EXPECT_EQ(sheet.Text(), "abcd");
  sheet.Text("longer text");
  EXPECT_EQ(sheet.Text(), "longer text");

  // "x" is within the limit of 4, so only the lock can be the reason for the next refusal.
  sheet.Lock(true);
  EXPECT_FALSE(sheet.typeText(1, 1, "x"));
  EXPECT_FALSE(sheet.typeText(0, 1, "x")) << "headers are not typed into";
  EXPECT_EQ(sheet.Text(), "longer text");
}

TEST_F(SheetTest, DropDownListComesFromTabbedTextAndValueIsTheIndex) {
  at(3, 2);
  sheet.CellType(CellTypeComboBox);
  // A tab ends an entry instead of separating two: the last tab adds no fifth entry, while the
  // doubled tab keeps an empty one at index 2, which puts "Depth Profile" at 3.
  sheet.TypeComboBoxList("Survey\tHiRes\t\tDepth Profile\t");
  EXPECT_EQ(sheet.styleAt(3, 2).comboList, (std::vector<std::string>{"Survey", "HiRes", "", "Depth Profile"}));
  EXPECT_EQ(sheet.TypeComboBoxList(), "Survey\tHiRes\t\tDepth Profile\t");
  sheet.Value("3");
  EXPECT_EQ(sheet.Text(), "Depth Profile");
  sheet.Text("HiRes");
  EXPECT_EQ(sheet.Value(), "1");
  // Text outside the list has no index, so Value reads as empty.
  sheet.Text("not listed");
  EXPECT_EQ(sheet.Value(), "");

  long picked = 0;
  int notices = 0;
  sheet.notices.comboCloseUp = [&](long, long, bool) { ++picked; };
  sheet.notices.change = [&](long, long) { ++notices; };
  EXPECT_TRUE(sheet.pickEntry(3, 2, 0));
  // Four entries have indexes 0 to 3. The refused pick must raise neither notice, so both counters
  // stay at 1.
  EXPECT_FALSE(sheet.pickEntry(3, 2, 4));
  EXPECT_EQ(sheet.Text(), "Survey");
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(notices, 1);
}

TEST_F(SheetTest, ClearEmptiesOnlyTheBlocksTextsAndKeepsItsSettings) {
  block(-1, -1, -1, -1);
  sheet.Text("all");
  block(2, 2, 3, 3);
  sheet.BackColor(8421504);
  sheet.ForeColor(8421504);
  sheet.Lock(true);
  // The lock holds back typing, not the program, so clearing works on cells that were locked just
  // before.
  sheet.Action(ActionClear);
  for (long row = 1; row <= 4; ++row)
    for (long col = 1; col <= 5; ++col) {
      bool inside = col >= 2 && col <= 3 && row >= 2 && row <= 3;
      EXPECT_EQ(sheet.textAt(col, row), inside ? "" : "all");
      EXPECT_EQ(sheet.styleAt(col, row).lock, inside);
      EXPECT_EQ(sheet.styleAt(col, row).back, inside ? 8421504 : vb::vbWindowBackground);
    }
}

TEST_F(SheetTest, SetBorderActionGivesTheBlockThePendingBorder) {
  // The three border settings are only held by the sheet, so they can come before the block is
  // selected; ActionSetBorder applies them to whatever is addressed at that moment.
  sheet.CellBorderStyle(BorderStyleSolid);
  sheet.CellBorderType(BorderLeft | BorderRight | BorderTop | BorderBottom);
  sheet.CellBorderColor(255);
  block(1, 1, 2, 1);
  EXPECT_EQ(sheet.styleAt(1, 1).border, Border{}) << "nothing until the action";
  sheet.Action(ActionSetBorder);
  EXPECT_EQ(sheet.styleAt(1, 1).border, (Border{15, BorderStyleSolid, 255}));
  EXPECT_EQ(sheet.styleAt(2, 1).border, (Border{15, BorderStyleSolid, 255}));
  EXPECT_EQ(sheet.styleAt(3, 1).border, Border{});

  at(2, 1);
  // Sides and colour are still pending from above, yet the blank style leaves a default Border,
  // not those sides with a blank line.
  sheet.CellBorderStyle(BorderStyleBlank);
  sheet.Action(ActionSetBorder);
  EXPECT_EQ(sheet.styleAt(2, 1).border, Border{}) << "style 6 takes the border away";
}

TEST_F(SheetTest, HiddenColumnsAndRowsKeepTheirCells) {
  at(4, 2);
  sheet.Text("store");
  // Acts on the whole addressed column, although the address names the single cell 4, 2.
  sheet.ColHidden(true);
  at(-1, 3);
  sheet.RowHidden(true);
  EXPECT_TRUE(sheet.colHidden(4));
  EXPECT_FALSE(sheet.colHidden(3));
  EXPECT_TRUE(sheet.rowHidden(3));
  EXPECT_EQ(textAt(4, 2), "store");
  at(4, 2);
  sheet.Text("changed");
  EXPECT_EQ(textAt(4, 2), "changed");
}

TEST_F(SheetTest, WholeColumnSettingsReachRowsAddedLater) {
  // The setting belongs to the column, not just to the 4 rows present, so row 6 takes it when
  // MaxRows grows. Row 0 lies outside what -1 covers.
  at(2, -1);
  sheet.CellType(CellTypeCheckBox);
  sheet.MaxRows(6);
  EXPECT_EQ(sheet.styleAt(2, 6).type, CellTypeCheckBox);
  EXPECT_EQ(sheet.styleAt(3, 6).type, CellTypeText);
  EXPECT_EQ(sheet.styleAt(2, 0).type, CellTypeText) << "the header row keeps its own";
}

TEST_F(SheetTest, MaxTextColWidthFitsTheLongestText) {
  at(2, 0);
  sheet.Text("Scan");
  at(2, 3);
  // Width counts characters, not bytes: this text has 9 characters, though its accented letter
  // takes two bytes in UTF-8.
  sheet.Text("Région 12");
  EXPECT_EQ(sheet.MaxTextColWidth(2), 9);
  sheet.ColWidth(-1, 4);
  EXPECT_EQ(sheet.ColWidth(5), 4);
  // Must follow the -1 call, which sets every column and would overwrite this width.
  sheet.ColWidth(2, sheet.MaxTextColWidth(2));
  EXPECT_EQ(sheet.ColWidth(2), 9);
}

// Counts what the window is told.
struct CountingObserver : SheetObserver {
  void cellsChanged(const CellRange&) override { ++cells; }
  void layoutChanged() override { ++layouts; }
  void activeCellChanged() override {}
  void editModeChanged() override {}
  void scrollTo(long, long, int) override {}
  void print() override {}
  // Counts calls, not cells, so one notice for a large range adds 1.
  int cells = 0;
  int layouts = 0;
};

TEST_F(SheetTest, RedrawOffHoldsTheWindowBackUntilItIsOnAgain) {
  CountingObserver window;
  sheet.setObserver(&window);
  sheet.ReDraw(false);
  sheet.MaxRows(100);
  at(2, 5);
  sheet.Text("quiet");
  sheet.ColWidth(2, 20);
  EXPECT_EQ(window.cells + window.layouts, 0);
  sheet.ReDraw(true);
  // The new row count, the text and the column width were all held back and arrive as a single
  // layout notice.
  EXPECT_EQ(window.layouts, 1);
  sheet.Text("seen");
  EXPECT_EQ(window.cells, 1);
  sheet.ReDraw(false);
  sheet.ReDraw(true);
  EXPECT_EQ(window.layouts, 1) << "nothing missed, nothing to show again";
  // The observer is a local that dies before the fixture's sheet, so it is detached to leave no
  // dangling pointer.
  sheet.setObserver(nullptr);
}

// A test that assigns its own handler replaces the recorder set here, so it must push to changes
// or clicks itself.
class SheetNoticeTest : public SheetTest {
 protected:
  SheetNoticeTest() {
    sheet.notices.change = [this](long col, long row) { changes.push_back({col, row}); };
    sheet.notices.buttonClicked = [this](long, long, int value) { clicks.push_back(value); };
  }

  std::vector<std::pair<long, long>> changes;
  std::vector<int> clicks;
};

TEST_F(SheetNoticeTest, OnlyAPersonsEditRaisesChange) {
  sheet.notices.change = [this](long col, long row) {
    changes.push_back({col, row});
    at(col, row);
    sheet.Text(sheet.Text() + "!");  // a handler that writes its cell does not recurse
  };
  at(2, 3);
  sheet.Text("program");
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(sheet.typeText(2, 3, "typed"));
  EXPECT_EQ(changes, (std::vector<std::pair<long, long>>{{2, 3}}));
  EXPECT_EQ(sheet.Text(), "typed!");
  // The handler has turned "typed" into "typed!", so this input equals the content: it is accepted
  // but raises no change.
  EXPECT_TRUE(sheet.typeText(2, 3, "typed!"));
  EXPECT_EQ(changes.size(), 1u) << "the same text again changes nothing";
}

TEST_F(SheetNoticeTest, CheckBoxClickFlipsAndReportsTheNewValue) {
  at(3, 1);
  sheet.CellType(CellTypeCheckBox);
  EXPECT_TRUE(sheet.clickButton(3, 1));
  EXPECT_TRUE(sheet.clickButton(3, 1));
  // The empty box counts as unchecked, so the first click gives 1 and the second 0.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
  EXPECT_EQ(changes.size(), 2u);
  sheet.Lock(true);
  EXPECT_FALSE(sheet.clickButton(3, 1));
  EXPECT_FALSE(sheet.clickButton(4, 1)) << "a text cell is no button";
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(SheetNoticeTest, AClickWhoseHandlerRestylesCellsStillReportsItsChange) {
  at(3, 1);
  sheet.CellType(CellTypeCheckBox);
  sheet.notices.buttonClicked = [this](long, long, int value) {
    clicks.push_back(value);
    // Restyles columns 1 to 4 of row 2 in the middle of the click and leaves the address at 1, 2.
    // The change notice must still name the clicked cell 3, 1.
    for (int colour = 1; colour <= 64; ++colour) {
      at(1 + colour % 4, 2);
      sheet.BackColor(static_cast<vb::Colour>(colour));
    }
  };
  EXPECT_TRUE(sheet.clickButton(3, 1));
  EXPECT_EQ(clicks, (std::vector<int>{1}));
  EXPECT_EQ(changes, (std::vector<std::pair<long, long>>{{3, 1}}));
}

TEST_F(SheetNoticeTest, LeaveCellCancelledKeepsTheActiveCell) {
  bool cancel = true;
  std::vector<long> seen;
  // The handler reads cancel by reference, so the same handler refuses the first move and lets the
  // second through.
  sheet.notices.leaveCell = [&](long col, long row, long newCol, long newRow, bool& cancelMove) {
    seen = {col, row, newCol, newRow};
    cancelMove = cancel;
  };
  EXPECT_FALSE(sheet.moveActiveCell(3, 2));
  EXPECT_EQ(seen, (std::vector<long>{1, 1, 3, 2}));
  EXPECT_EQ(std::pair(sheet.ActiveCol(), sheet.ActiveRow()), std::pair(1L, 1L));
  cancel = false;
  EXPECT_TRUE(sheet.moveActiveCell(3, 2));
  EXPECT_EQ(std::pair(sheet.ActiveCol(), sheet.ActiveRow()), std::pair(3L, 2L));
}

TEST_F(SheetNoticeTest, KeyHandlersChangeTheKeyByReference) {
  sheet.notices.keyDown = [](int& key, int& shift) {
    // Setting the key to 0 swallows it. The test on shift is exact, so key 46 without Ctrl passes
    // unchanged.
    if (key == 46 && shift == CtrlMask) key = 0;
  };
  sheet.notices.keyPress = [](int& ch) { ch = std::toupper(ch); };
  EXPECT_EQ(sheet.keyDown(46, CtrlMask), 0);
  EXPECT_EQ(sheet.keyDown(46, 0), 46);
  EXPECT_EQ(sheet.keyPress('a'), 'A');
}

TEST_F(SheetNoticeTest, AThrowingHandlerIsShownAndTheSheetGoesOn) {
  ScriptedDialogs script;
  // The expected message is scripted before the handler throws; pending() at 0 then proves that
  // the box was shown. The typed text is kept despite the exception.
  script.expectMsgBox("handler failed", vbOK);
  sheet.notices.change = [](long, long) { throw std::runtime_error("handler failed"); };
  EXPECT_TRUE(sheet.typeText(1, 1, "x"));
  EXPECT_EQ(script.pending(), 0u);
  at(1, 1);
  EXPECT_EQ(sheet.Text(), "x");
}

}  // namespace
}  // namespace ui::grid

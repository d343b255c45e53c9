// The data block of a quick print: which rows and columns it prints, field widths, numbers.
#include <gtest/gtest.h>

#include "QuickPrintTable.h"

namespace analysis::test {
namespace {

// Indices shift from 0-based to the sheet's 1-based ones, so rows[0][2] becomes row 1, column 3.
// Empty strings are never written, which is how the tests leave gaps.
sheet::Book bookOf(const std::vector<std::vector<std::string>>& rows) {
  sheet::Book book;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty()) book.setTextRC(static_cast<int>(r + 1), static_cast<int>(c + 1), rows[r][c]);
  return book;
}

// Only column 4 is hidden; "B" is missing because column 2 is skipped even when visible. Each
// field is as wide as its longest text plus two blanks.
TEST(QuickPrintTable, HiddenColumnsAndColumnTwoAreLeftOut) {
  sheet::Book book = bookOf({{"A", "B", "C", "D", "E", "F"}, {"a", "b", "c", "d", "e", "f"}});
  book.setColHidden(4, true);
  EXPECT_EQ(QuickPrintLines(book), (std::vector<std::string>{"A  C  E  F  ", "a  c  e  f  "}));
}

TEST(QuickPrintTable, NumbersAreRoundedAndRightAlignedTextsLeftAligned) {
  const sheet::Book book = bookOf({{"Line", "", "Area"}, {"C 1s", "x", "12.3456"}, {"O", "x", "7"}});
  // Column 2's cell in row 1 is empty: the columns end at column 1.
  EXPECT_EQ(QuickPrintLines(book), (std::vector<std::string>{"Line  ", "C 1s  ", "O     "}));
  // With a header in column 2 the columns now reach the third. Its field is 7 wide, the length of
  // the unrounded "12.3456", so "12.35" gets two leading blanks. The whole number stays "7",
  // without decimals.
  const sheet::Book wide = bookOf({{"Line", "n", "Area"}, {"C 1s", "x", "12.3456"}, {"O", "x", "7"}});
  EXPECT_EQ(QuickPrintLines(wide), (std::vector<std::string>{"Line  Area     ", "C 1s    12.35  ", "O           7  "}));
}

TEST(QuickPrintTable, RowsEndAtTheFirstEmptyCellOfColumnOne) {
  // Row 4 is filled again but must not appear, since the empty cell in row 3 ends the table.
  const sheet::Book book = bookOf({{"H", "n", "V"}, {"r2", "x", "1"}, {"", "x", "2"}, {"r4", "x", "3"}});
  EXPECT_EQ(QuickPrintLines(book), (std::vector<std::string>{"H   V  ", "r2  1  "}));
  EXPECT_TRUE(QuickPrintLines(sheet::Book()).empty());
}

TEST(QuickPrintTable, ASheetOfManyRowsAndColumnsIsPrintedWhole) {
  std::vector<std::vector<std::string>> rows(600, std::vector<std::string>(40, "v"));
  const auto lines = QuickPrintLines(bookOf(rows));
  ASSERT_EQ(lines.size(), 600u);
  // 40 columns less column 2 leave 39 fields, each one character and two blanks: 117 characters.
  EXPECT_EQ(lines.front().size(), 39u * 3);
}

}  // namespace
}  // namespace analysis::test

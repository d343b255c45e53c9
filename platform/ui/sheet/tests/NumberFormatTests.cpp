/*
 * Checks the text a book shows for a cell under a number format. One test sends a single cell
 * through a table of formats and values, while the other formats blank cells first and then fills
 * some with text or a formula. Both read the result through formattedTextRC.
 */
#include <gtest/gtest.h>

#include "sheet/Book.h"

namespace sheet {
namespace {

TEST(NumberFormats, CellsShowTheirNumbersInTheFormatsOfTheCompositionTable) {
  // Ties round away from zero, so 0.125 shows 0.13 and -1.125 shows -1.13. A # place drops a
  // leading zero (0.5 becomes .500), and -0.001 rounded to 0.00 loses its minus.
  struct Case {
    const char* format;
    double value;
    const char* shown;
  } cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"0.00", -2.5, "-2.50"},
      {"0.00", 0.125, "0.13"},
      {"0.00", -0.001, "0.00"},
      {"#", 0, ""},
      {"#", 12.5, "13"},
      {"##########", 1234.5, "1235"},
      {"##########", -7.5, "-8"},
      {"##########", 0, ""},
      {"##########.000", 284.6, "284.600"},
      {"##########.000", -1.2345678, "-1.235"},
      {"##########.000", 0.5, ".500"},
      {"############.000", 2.0625, "2.063"},
      {"############.000", 1234567.25, "1234567.250"},
      {"#########0.0##", 1.5, "1.5"},
      {"#########0.0##", 0, "0.0"},
      {"#########0.0##", -0.25, "-0.25"},
      {"#########0.0##", 3.14159, "3.142"},
      {"########.00", 0.456, ".46"},
      {"########.00", 12, "12.00"},
      {"########.000", 100.0 / 3, "33.333"},
      {"####.00", 1.125, "1.13"},
      {"####.00", -1.125, "-1.13"},
      {"General", 0.1 + 0.2, "0.3"},
      {"General", 3, "3"},
      {"General", -1e20, "-1E+20"},
  };
  Book book;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
    book.setNumberRC(1, 1, c.value);
    // The applyFormat overload below takes no range, so the selection has to cover the cell.
    book.setSelection(1, 1, 1, 1);
    FormatChange change;
    change.numberFormat = c.format;
    book.applyFormat(change);
    EXPECT_EQ(book.formattedTextRC(1, 1), c.shown);
  }
}

TEST(NumberFormats, BlankCellsTextsAndErrorsKeepTheirOwnText) {
  Book book;
  FormatChange change;
  change.numberFormat = "#";
  book.applyFormat({1, 1, 3, 1}, change);
  book.setTextRC(2, 1, "N");
  book.setFormulaRC(3, 1, "1/0");
  EXPECT_EQ(book.formattedTextRC(1, 1), "");
  EXPECT_EQ(book.formattedTextRC(2, 1), "N");
  EXPECT_EQ(book.formattedTextRC(3, 1), "#DIV/0!");
  // Row 4 lies outside the formatted rows 1 to 3.
  book.setFormulaRC(4, 1, "1<2");
  EXPECT_EQ(book.formattedTextRC(4, 1), "TRUE");
}

}  // namespace
}  // namespace sheet

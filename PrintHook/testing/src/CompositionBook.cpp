/*
 * Fills a three-sheet workbook with predictable texts and hands out its dispatch object. Sheet 1
 * gets a name but no cells.
 */
#include "layoutortesting/CompositionBook.h"

#include "layoutor/Collist.h"
#include "sheet/BookObject.h"

namespace layoutor::testing {
namespace {

// The first selectable column with this number gives the heading; a number that is not selectable
// gets a made-up one such as "Col7".
std::string columnName(int column) {
  for (const auto& selectable : kSelectableColumns)
    if (selectable.column == column) return selectable.name;
  return "Col" + std::to_string(column);
}

}  // namespace

void fillCompositionBook(sheet::Book& book, int peaks, int lastColumn) {
  book.setNumSheets(3);
  const char* names[] = {"Areas", "Peaks", "Composition"};
  for (int sheet = 1; sheet <= 3; ++sheet) book.setSheetName(sheet, names[sheet - 1]);
  for (int sheet = 2; sheet <= 3; ++sheet) {
    book.setSheet(sheet);
    for (int column = 1; column <= lastColumn; ++column) {
      book.setTextRC(1, column, columnName(column));
      // Row 1 holds the headings, so 3 peaks fill rows 2 to 4.
      for (int row = 2; row <= peaks + 1; ++row)
        book.setTextRC(row, column, "r" + std::to_string(row) + "c" + std::to_string(column));
    }
  }
  book.setSheet(1);
}

com::ComPtr<IDispatch> dispatchOf(sheet::Book& book) { return sheet::bookObject(book); }

}  // namespace layoutor::testing

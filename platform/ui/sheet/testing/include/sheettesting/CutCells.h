#pragma once
// The cells of a shown sheet whose text does not fit their cell on the screen, measured in the
// font the view draws; for the tests of windows that show a sheet (they link the sheet's view).
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <string>
#include <vector>

#include "sheet/Reference.h"
#include "sheet/qt/SheetView.h"

namespace sheet::testing {

// Every number and every text with a filled cell to its right (which it cannot run on into) of
// the active sheet's visible columns that its cell cuts, as "A1 'text'" lines.
inline std::vector<std::string> cutCells(sheet::SheetView& view) {
  // Two pixels of padding on each side of a cell's text.
  constexpr double kPads = 4;
  QApplication::processEvents();
  Book& book = view.book();
  std::vector<std::string> cut;
  for (int row = 1; row <= book.lastRow(); ++row)
    for (int col = 1; col <= book.lastCol(); ++col) {
      const std::string text = book.formattedTextRC(row, col);
      if (text.empty() || book.colHidden(col)) continue;
      const bool runsOn = book.cellType(row, col) == CellType::Text &&
                          (col == book.maxCol() || book.formattedTextRC(row, col + 1).empty());
      if (runsOn) continue;
      const Font& font = book.cellFormat(row, col).font;
      QFont shown(QString::fromStdString(font.name));
      shown.setPointSizeF(font.size * 96.0 / view.cellArea()->logicalDpiY());
      shown.setBold(font.bold);
      shown.setItalic(font.italic);
      const double width = QFontMetricsF(shown, view.cellArea()).horizontalAdvance(QString::fromStdString(text));
      if (width + kPads > view.rangeRect({row, col, row, col}).width())
        cut.push_back(columnLetters(col) + std::to_string(row) + " '" + text + "'");
    }
  return cut;
}

}  // namespace sheet::testing

/*
 * Exchanges the selection with tab-separated text, copying what cells display and pasting entries
 * as if typed.
 */
#include <sstream>

#include "sheet/Book.h"

namespace sheet {

std::string Book::clip() const {
  Range s = selection();
  std::string text;
  for (int row = s.firstRow; row <= s.lastRow; ++row) {
    if (row > s.firstRow) text += "\r\n";
    for (int col = s.firstCol; col <= s.lastCol; ++col) {
      if (col > s.firstCol) text += '\t';
      text += formattedTextRC(row, col);
    }
  }
  return text;
}

void Book::setClip(const std::string& text) {
  Range s = selection();
  std::istringstream lines(text);
  std::string line;
  // Pasting starts at the selection's top left corner, may run beyond the selection and stops at
  // the sheet's limits, where setEntryRC would throw.
  for (int row = s.firstRow; std::getline(lines, line) && row <= maxRow(); ++row) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream cells(line);
    std::string cell;
    for (int col = s.firstCol; std::getline(cells, cell, '\t') && col <= maxCol(); ++col) setEntryRC(row, col, cell);
  }
}

}  // namespace sheet

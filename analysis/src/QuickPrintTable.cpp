/*
 * Measures the filled block of the sheet, chooses the printed columns, finds their widths and then
 * builds one line per row. The widths come from a full pass over the rows first, because every
 * line must use the same ones.
 */
#include "QuickPrintTable.h"

#include <algorithm>

#include "basDeclares.h"
#include "vb/Conversions.h"

namespace analysis {
namespace {

// Returns the index of the last cell before the first empty one, or 0 when the first is empty.
// Skipped columns count too: an empty heading in column 2 ends the run at 1.
int filledRun(const sheet::Book& book, bool downColumn, int limit) {
  int count = 0;
  while (count < limit) {
    const int at = count + 1;
    if ((downColumn ? book.formattedTextRC(at, 1) : book.formattedTextRC(1, at)).empty()) break;
    ++count;
  }
  return count;
}

// With width 7, "3.14159" becomes "3.14" behind three blanks, while "Fe" gets five blanks after
// it.
std::string field(const std::string& text, std::size_t width) {
  if (vb::IsNumeric(text)) {
    const std::string number = vb::CStr(Round2(com::Variant(vb::CDbl(text))));
    return number.size() >= width ? number.substr(0, width) : std::string(width - number.size(), ' ') + number;
  }
  return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::vector<std::string> QuickPrintLines(const sheet::Book& book) {
  const int rows = filledRun(book, true, book.maxRow());
  const int cols = filledRun(book, false, book.maxCol());
  std::vector<int> printed;
  for (int col = 1; col <= cols; ++col)
    if (col != 2 && !book.colHidden(col)) printed.push_back(col);
  std::vector<std::size_t> widths;
  for (int col : printed) {
    std::size_t width = 0;
    for (int row = 1; row <= rows; ++row) width = std::max(width, book.formattedTextRC(row, col).size());
    widths.push_back(width);
  }
  std::vector<std::string> lines;
  for (int row = 1; row <= rows; ++row) {
    std::string line;
    for (std::size_t i = 0; i < printed.size(); ++i)
      line += field(book.formattedTextRC(row, printed[i]), widths[i]) + "  ";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace analysis

/*
 * Sorts the rows or columns of a range on the active sheet by up to three keys. The line numbers
 * are ordered first, while the cells still stand in their old places and can be read; only then
 * are the cells taken out and put back shifted, formulas included. The sorted range also becomes
 * the selection.
 */
#include <algorithm>
#include <numeric>

#include "sheet/Book.h"

namespace sheet {
namespace {

// Ascending as spreadsheets sort: numbers, texts without case, truth values, errors; empty
// cells last.
int rank(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Number: return 0;
    case Value::Kind::Text: return 1;
    case Value::Kind::Bool: return 2;
    case Value::Kind::Error: return 3;
    default: return 4;
  }
}

bool textLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// -1, 0 or 1.
int compare(const Value& a, const Value& b) {
  // Values of different rank are never compared by content, so the number 5 comes before the text
  // "1".
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (a.kind == Value::Kind::Text || a.kind == Value::Kind::Error)
    return textLess(a.text, b.text) ? -1 : textLess(b.text, a.text) ? 1 : 0;
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

}  // namespace

void Book::sort(const Range& range, bool byRows, const std::array<int, 3>& keys) {
  setSelection(range.firstRow, range.firstCol, range.lastRow, range.lastCol);
  Range r = selection();
  // A line is a row when sorting by rows, a column otherwise; a key picks a cell across it.
  int first = byRows ? r.firstRow : r.firstCol;
  int count = byRows ? r.lastRow - r.firstRow + 1 : r.lastCol - r.firstCol + 1;
  // A key is a column or row number of the sheet, not an offset within the range.
  auto keyOf = [&](int line, int key) { return byRows ? CellKey{line, key} : CellKey{key, line}; };
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), first);
  std::vector<int> used;
  // Keys of 0 or less are unused; with none left the lines keep their order.
  for (int key : keys)
    if (key > 0) used.push_back(key);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (int key : used) {
      CellKey ka = keyOf(a, key), kb = keyOf(b, key);
      int c = compare(valueAt(active_, ka.row, ka.col), valueAt(active_, kb.row, kb.col));
      if (c != 0) return c < 0;
    }
    return false;
  });

  auto& cells = activeSheet().cells;
  std::map<int, std::vector<std::pair<CellKey, Cell>>> lines;
  // Starting at the first row and stopping after the last relies on the map being ordered by row
  // first.
  for (auto it = cells.lower_bound({r.firstRow, 0}); it != cells.end() && it->first.row <= r.lastRow;) {
    const CellKey& k = it->first;
    if (k.col < r.firstCol || k.col > r.lastCol) {
      ++it;
      continue;
    }
    lines[byRows ? k.row : k.col].emplace_back(k, std::move(it->second));
    it = cells.erase(it);
  }
  for (int to = 0; to < count; ++to) {
    int from = order[static_cast<std::size_t>(to)];
    int shift = first + to - from;
    for (auto& [k, cell] : lines[from]) {
      // The formula is shared and const, so the moved one is a new object.
      if (cell.formula)
        cell.formula = std::make_shared<const Formula>(cell.formula->moved(byRows ? shift : 0, byRows ? 0 : shift));
      cells[byRows ? CellKey{k.row + shift, k.col} : CellKey{k.row, k.col + shift}] = std::move(cell);
    }
  }
  changedCells();
}

}  // namespace sheet

/*
 * Delivers the formatted cell texts of one workbook sheet one at a time, row by row, through a COM
 * automation object. Reset reads the sheet's extent and goes back to the first cell; each
 * successful GetNext hands out a text with a running index from 0. The base class walks the
 * columns in sheet order and asks AcceptColumn about each, while TEnumeratedColExtractor follows
 * the order of its own list.
 */
#include "layoutor/TblTextExtractor.h"

namespace layoutor {

TTblTextExtractor::TTblTextExtractor(IDispatch* workbook, int sheet) : workbook_(workbook), sheet_(sheet) {
  // Qualified because a constructor can't reach a derived Reset; the derived members don't exist
  // yet.
  TTblTextExtractor::Reset();
}

// The reads by row and column name no sheet, so the workbook's current sheet must be set before
// them.
void TTblTextExtractor::SelectSheet() { com::putProperty(workbook_.get(), "Sheet", com::Variant(sheet_)); }

int TTblTextExtractor::LastCol() { return com::getProperty(workbook_.get(), "LastCol").toLong(); }

bool TTblTextExtractor::ColHidden(int column) {
  return com::getProperty(workbook_.get(), "ColHidden", {com::Variant(column)}).toBool();
}

std::string TTblTextExtractor::FormattedTextRC(int row, int column) {
  return com::getProperty(workbook_.get(), "FormattedTextRC", {com::Variant(row), com::Variant(column)}).toString();
}

void TTblTextExtractor::Reset() {
  SelectSheet();
  lastCol_ = LastCol();
  lastRow_ = com::getProperty(workbook_.get(), "LastRow").toLong();
  row_ = 1;
  col_ = 1;
  delivered_ = 0;
}

bool TTblTextExtractor::GetNext(int& index, std::string& text) {
  SelectSheet();
  if (row_ > lastRow_) return false;
  // Rejected cells are passed over without using up an index. If no column is accepted, the walk
  // runs off the last row and ends with false.
  while (!AcceptColumn())
    if (!Advance()) return false;
  text = FormattedTextRC(row_, col_);
  index = delivered_++;
  // Stepping on now leaves the position at the next candidate; the result is ignored because the
  // next call tests row_ itself.
  Advance();
  return true;
}

int TTblTextExtractor::GetColCount() {
  SelectSheet();
  return LastCol();
}

// Moves one cell right, or to column 1 of the next row after the last column, and returns false
// once the rows are used up.
bool TTblTextExtractor::Advance() {
  if (++col_ > lastCol_) {
    ++row_;
    col_ = 1;
  }
  return row_ <= lastRow_;
}

bool TTblTextExtractor::AcceptColumn() { return true; }

int TVisColExtractor::GetColCount() {
  SelectSheet();
  const int last = LastCol();
  int visible = 0;
  for (int column = 1; column <= last; ++column)
    if (!ColHidden(column)) ++visible;
  return visible;
}

bool TVisColExtractor::AcceptColumn() { return !ColHidden(col_); }

TEnumeratedColExtractor::TEnumeratedColExtractor(IDispatch* workbook, int sheet, const CColList& columns)
    : TTblTextExtractor(workbook, sheet), columns_(columns) {}

void TEnumeratedColExtractor::Reset() {
  TTblTextExtractor::Reset();
  columns_.Rewind();
}

// A column of 0 marks the end of the list, which starts over on the next row. With columns 3 and
// 1, the cells come as row 1 column 3, row 1 column 1, row 2 column 3.
bool TEnumeratedColExtractor::GetNext(int& index, std::string& text) {
  int column = columns_.NextColumn();
  if (column == 0) {
    if (++row_ > lastRow_) return false;
    columns_.Rewind();
    column = columns_.NextColumn();
    // An empty list has no cell to deliver.
    if (column == 0) return false;
  }
  text = FormattedTextRC(row_, column);
  index = delivered_++;
  col_ = column;
  return true;
}

int TEnumeratedColExtractor::GetColCount() { return static_cast<int>(columns_.Count()); }

bool TEnumeratedColExtractor::AcceptColumn() { return columns_.PositionOf(col_) > 0; }

}  // namespace layoutor

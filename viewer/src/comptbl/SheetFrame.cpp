/*
 * Brackets the rebuild of one sheet and writes its cells. Constructing a SheetFrame makes the
 * target sheet current, clears the rows below the heading and writes the heading anew; destroying
 * it makes the earlier sheet current again. RowWriter then fills cells by row and column on
 * whichever sheet the book has current, so the right sheet must stay current while it writes.
 */
#include "SheetFrame.h"

#include "com/Module.h"

namespace viewer::comptbl {
namespace {

// Courier 9-point bold black on yellow, thin black borders round and between the cells.
sheet::FormatChange headingFormat() {
  const sheet::Border thin{sheet::BorderStyle::Thin, 0};
  sheet::FormatChange change;
  change.font = sheet::Font{"Courier", 9, true, false, false, 0};
  change.left = change.top = change.right = change.bottom = thin;
  change.innerHorizontal = change.innerVertical = thin;
  change.fill = sheet::Fill{1, 0x00FFFF, 0x00FFFF};
  return change;
}

}  // namespace

// shown_ is read before setSheet below changes the current sheet. protectAll runs inside the
// initialiser of unprotected_, so each sheet is marked protected before ScopedUnprotect is
// constructed.
SheetFrame::SheetFrame(sheet::Book& book, int sheet, const ColumnLayout& layout, bool fitWidths)
    : book_(book), shown_(book.sheet()), unprotected_(protectAll(book)) {
  book_.setSheet(sheet);
  const sheet::Range selection = book_.selection();
  // Row 1 is the heading, so a sheet with maxRow 1 has nothing to clear; with maxRow 5, rows 2 to
  // 5 are emptied.
  if (book_.maxRow() > 1) {
    book_.setSelection(2, 1, book_.maxRow(), book_.maxCol());
    book_.editClear(sheet::Clear::All);
  }
  book_.applyFormat({1, 1, 1, book_.maxCol()}, headingFormat());
  // editClear works on the selection, so the selection saved above is put back afterwards.
  book_.setSelection(selection.firstRow, selection.firstCol, selection.lastRow, selection.lastCol);
  book_.setActiveCell(1, 1);
  layout.writeHeadings(book_, sheet, fitWidths);
}

SheetFrame::~SheetFrame() { book_.setSheet(shown_); }

sheet::Book& SheetFrame::protectAll(sheet::Book& book) {
  for (sheet::Sheet& each : book.sheets()) each.isProtected = true;
  return book;
}

void RowWriter::number(int col, double value, const char* numberFormat) {
  // Value and format form one step: if the value is refused, the format is not applied either.
  tolerate([&] {
    book_.setNumberRC(row_, col, value);
    format(col, numberFormat);
  });
}

void RowWriter::text(int col, const std::string& value, const char* numberFormat) {
  tolerate([&] {
    book_.setTextRC(row_, col, value);
    format(col, numberFormat);
  });
}

void RowWriter::formula(int col, const std::string& formula, const char* numberFormat) {
  tolerate([&] {
    book_.setFormulaRC(row_, col, formula);
    format(col, numberFormat);
  });
}

void RowWriter::blank(int col, const char* numberFormat) {
  tolerate([&] {
    book_.setTextRC(row_, col, "");
    format(col, numberFormat);
  });
}

void RowWriter::unlock(int col) {
  tolerate([&] {
    sheet::FormatChange change;
    change.locked = false;
    change.hidden = false;
    book_.applyFormat({row_, col, row_, col}, change);
  });
}

void RowWriter::format(int col, const char* numberFormat) {
  if (!numberFormat) return;
  sheet::FormatChange change;
  change.numberFormat = numberFormat;
  book_.applyFormat({row_, col, row_, col}, change);
}

std::string References::block(int row, int col, int height) {
  if (!range_) range_ = com::createObject<ISSRange>("Spectrel.SSRange");
  com::Bstr text;
  COM_CHECK(range_->Offset(row, col, 0, 0, height, 1, VARIANT_TRUE, VARIANT_TRUE, text.out()));
  return text.str();
}

}  // namespace viewer::comptbl

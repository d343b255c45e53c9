/*
 * Carries column headings, visibility and widths from the program database to the book, and
 * changed widths back. read loads the rows once; lay then applies them to the whole book and sets
 * each sheet's last column, which writeHeadings and fitUnsized later use as their bound when a
 * sheet is rebuilt. A row without a width marks a column to be fitted to its contents, so a
 * missing width must stay distinct from zero.
 */
#include "ColumnLayout.h"

#include <algorithm>
#include <stdexcept>

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "SheetFrame.h"
#include "sheet/Reference.h"

namespace viewer::comptbl {
namespace {

// Null and empty fields count as 0, a number that the range checks on sheets and columns reject.
int intOf(const com::Variant& value) { return value.isNull() || value.isEmpty() ? 0 : value.toLong(); }

}  // namespace

ColumnLayout ColumnLayout::read(dao::Database& database) {
  auto table = database.OpenRecordset("tblCompTblNames");
  if (table->Eof()) throw std::runtime_error("The column layout table tblCompTblNames has no rows.");
  std::vector<ColumnRow> rows;
  // The table is read in its own order, and rows beyond kMaxRows are left unread.
  for (; !table->Eof() && rows.size() < kMaxRows; table->MoveNext()) {
    const com::Variant width = table->Fields(4L)->Value();
    rows.push_back({intOf(table->Fields(1L)->Value()), table->Fields(2L)->Value().changedTo(VT_BSTR).toString(),
                    table->Fields(3L)->Value().changedTo(VT_BOOL).toBool(),
                    width.isNull() || width.isEmpty() ? std::nullopt : std::optional<int>(intOf(width)),
                    intOf(table->Fields(5L)->Value())});
  }
  return ColumnLayout(std::move(rows));
}

int ColumnLayout::maxCol(int sheet) const {
  int most = 0;
  for (const ColumnRow& row : rows_)
    if (row.sheet == sheet) most = std::max(most, row.colnumber);
  return most;
}

void ColumnLayout::lay(sheet::Book& book) const {
  SheetSelected shown(book, book.sheet());
  for (int sheet = book.numSheets(); sheet >= 1; --sheet) {
    book.setSheet(sheet);
    // A sheet without layout rows has a maxCol of 0 and still gets one column; numbers beyond the
    // book's limit are cut to it.
    book.setMaxCol(std::clamp(maxCol(sheet), 1, sheet::kLastColumn));
  }
  // A row the book cannot show is passed over.
  for (const ColumnRow& row : rows_) {
    if (row.sheet < 1 || row.sheet > book.numSheets()) continue;
    // Each row has its own tolerate, so a failure in one does not keep the following rows from
    // being laid.
    tolerate([&] {
      book.setSheet(row.sheet);
      book.setTextRC(1, row.colnumber, row.heading);
      book.setColText(row.colnumber, "");
      book.setColHidden(row.colnumber, !row.visible);
      if (row.visible && row.width) book.setColWidth(row.colnumber, static_cast<short>(*row.width));
    });
  }
}

void ColumnLayout::writeHeadings(sheet::Book& book, int sheet, bool fitWidths) const {
  for (const ColumnRow& row : rows_) {
    if (row.sheet != sheet || row.colnumber < 1 || row.colnumber > book.maxCol()) continue;
    book.setTextRC(1, row.colnumber, row.heading);
    book.setColText(row.colnumber, "");
    book.setColHidden(row.colnumber, !row.visible);
    // The stored width serves here just as a sign that the column is sized; its value is not
    // applied, and the fit looks at row 1 alone.
    if (fitWidths && row.visible && row.width) book.setColWidthAuto(1, row.colnumber, 1, row.colnumber);
  }
}

void ColumnLayout::fitUnsized(sheet::Book& book, int sheet, int lastRow) const {
  // max keeps the fitted range at the heading row at least, even if lastRow is 0.
  for (const ColumnRow& row : rows_)
    if (row.sheet == sheet && row.visible && !row.width && row.colnumber >= 1 && row.colnumber <= book.maxCol())
      book.setColWidthAuto(1, row.colnumber, std::max(1, lastRow), row.colnumber);
}

void ColumnLayout::saveWidths(dao::Database& database, const sheet::Book& book) {
  auto rows = database.OpenRecordset("qryCompTblNames");
  for (; !rows->Eof(); rows->MoveNext()) {
    const int col = intOf(rows->Fields("colnumber")->Value());
    // Column numbers repeat between sheets, so the sheet must match too before a width is stored.
    if (intOf(rows->Fields("sheet")->Value()) != book.sheet() || col < 1 || col > book.maxCol()) continue;
    // DAO accepts a field change only between Edit and Update, and Update is what writes it to the
    // record.
    rows->Edit();
    rows->Fields("width")->Value(com::Variant(static_cast<short>(book.colWidth(col))));
    rows->Update();
  }
  rows->Close();
}

}  // namespace viewer::comptbl

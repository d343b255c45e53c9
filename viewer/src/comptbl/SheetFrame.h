#pragma once
// The frame of every rebuild of a sheet: all sheets unprotected while it lives and protected
// again on every way out, the sheet's data rows cleared, its heading row formatted and
// written, and the sheet that was current before made current again.
#include <optional>
#include <string>

#include "ColumnLayout.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "sheet/Book.h"
#include "sheet/ScopedUnprotect.h"

namespace viewer::comptbl {

inline constexpr int kAreasSheet = 1;
inline constexpr int kPeaksSheet = 2;
inline constexpr int kCompositionSheet = 3;

class SheetFrame {
 public:
  SheetFrame(sheet::Book& book, int sheet, const ColumnLayout& layout, bool fitWidths);
  ~SheetFrame();
  SheetFrame(const SheetFrame&) = delete;
  SheetFrame& operator=(const SheetFrame&) = delete;

 private:
  static sheet::Book& protectAll(sheet::Book& book);

  sheet::Book& book_;
  int shown_;
  sheet::ScopedUnprotect unprotected_;
};

// Makes a sheet current while it lives.
class SheetSelected {
 public:
  SheetSelected(sheet::Book& book, int sheet) : book_(book), shown_(book.sheet()) { book_.setSheet(sheet); }
  ~SheetSelected() { book_.setSheet(shown_); }
  SheetSelected(const SheetSelected&) = delete;
  SheetSelected& operator=(const SheetSelected&) = delete;

 private:
  sheet::Book& book_;
  int shown_;
};

// Writes the cells of one data row; a write the book refuses leaves its cell as cleared.
class RowWriter {
 public:
  RowWriter(sheet::Book& book, int row) : book_(book), row_(row) {}

  int row() const { return row_; }
  void number(int col, double value, const char* format = nullptr);
  void text(int col, const std::string& value, const char* format = nullptr);
  void formula(int col, const std::string& formula, const char* format);
  // An empty cell with a format of its own.
  void blank(int col, const char* format);
  void unlock(int col);

 private:
  void format(int col, const char* format);

  sheet::Book& book_;
  int row_;
};

// Runs one step of a rebuild; a failing step is passed over.
template <class Step>
void tolerate(Step&& step) {
  try {
    step();
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

// Absolute reference texts of blocks, written by the data-reduction library's range object,
// made on first use.
class References {
 public:
  std::string block(int row, int col, int height);
  // Column `col` from row 1 to the active sheet's last row.
  std::string wholeColumn(const sheet::Book& book, int col) { return block(1, col, book.maxRow()); }

 private:
  com::ComPtr<ISSRange> range_;
};

}  // namespace viewer::comptbl

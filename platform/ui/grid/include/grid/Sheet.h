#pragma once
// A spreadsheet without a window. Columns and rows count from 0; column 0 holds the row
// headers and row 0 the column headers; -1 addresses every data column or row. Settings
// and actions apply to the addressed cell, or with BlockMode on to the block up to Col2
// and Row2. Program writes raise no notice; a person's edits come in through the calls
// under "What a person does" and raise the notices, synchronously.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vb/Colours.h"

namespace ui::grid {

enum CellType : int {
  CellTypeText = 1,
  CellTypeNumber = 2,
  CellTypeInteger = 3,
  CellTypeButton = 7,
  CellTypeComboBox = 8,
  CellTypeCheckBox = 10,
};

enum SheetAction : int {
  ActionActiveCell = 0,
  ActionGotoCell = 1,
  ActionClear = 3,
  ActionPrint = 13,
  ActionSetBorder = 16,
};

// Where ActionGotoCell scrolls the addressed row.
enum Position : int { PositionTop = 0, PositionBottom = 6 };

// CellBorderType bits; 15 is all four sides.
enum BorderSide : int { BorderLeft = 1, BorderRight = 2, BorderTop = 4, BorderBottom = 8 };

// CellBorderStyle: 0 and 6 draw nothing.
enum BorderStyle : int {
  BorderStyleNone = 0,
  BorderStyleSolid = 1,
  BorderStyleDash = 2,
  BorderStyleDot = 3,
  BorderStyleDashDot = 4,
  BorderStyleDashDotDot = 5,
  BorderStyleBlank = 6,
};

// Shift states of the key notices.
enum ShiftState : int { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

struct Border {
  int sides = 0;
  int style = BorderStyleNone;
  vb::Colour colour = 0;
  auto operator<=>(const Border&) const = default;
};

// Everything about a cell but its text.
struct CellStyle {
  CellType type = CellTypeText;
  int maxEditLen = 0;  // 0: no limit
  std::vector<std::string> comboList;
  std::string buttonText;
  std::string buttonPicture;  // file path
  vb::Colour buttonColour = vb::vbButtonFace;
  bool lock = false;
  vb::Colour back = vb::vbWindowBackground;
  vb::Colour fore = vb::vbWindowText;
  Border border;
  auto operator<=>(const CellStyle&) const = default;
};

struct CellRange {
  long col1 = 1;
  long row1 = 1;
  long col2 = 0;
  long row2 = 0;
  bool empty() const { return col2 < col1 || row2 < row1; }
};

// The window of a sheet: told what to show again, and asked for what needs one.
class SheetObserver {
 public:
  virtual ~SheetObserver() = default;
  virtual void cellsChanged(const CellRange& range) = 0;
  virtual void layoutChanged() = 0;
  virtual void activeCellChanged() = 0;
  virtual void editModeChanged() = 0;
  virtual void scrollTo(long col, long row, int position) = 0;
  virtual void print() = 0;
};

// Handlers of the notices; each runs guarded, so what it throws is shown as a box.
struct SheetNotices {
  std::function<void(long col, long row, int value)> buttonClicked;
  std::function<void(long col, long row)> change;
  std::function<void(long col, long row)> click;
  std::function<void(long col, long row)> dblClick;
  std::function<void(long col, long row, long newCol, long newRow, bool& cancel)> leaveCell;
  std::function<void(int clickType, long col, long row, int x, int y)> rightClick;
  std::function<void(long col, long row, bool selChange)> comboCloseUp;
  std::function<void(int& keyCode, int& shift)> keyDown;
  std::function<void(int& keyAscii)> keyPress;
  std::function<void(int& keyCode, int& shift)> keyUp;
};

class Sheet {
 public:
  static constexpr double kDefaultColWidth = 9;
  static constexpr double kDefaultRowHeight = 12;

  Sheet();

  // Addressing.
  long Col() const { return col_; }
  void Col(long col) { col_ = col; }
  long Row() const { return row_; }
  void Row(long row) { row_ = row; }
  long Col2() const { return col2_; }
  void Col2(long col) { col2_ = col; }
  long Row2() const { return row2_; }
  void Row2(long row) { row2_ = row; }
  bool BlockMode() const { return blockMode_; }
  void BlockMode(bool on) { blockMode_ = on; }
  long MaxCols() const { return maxCols_; }
  void MaxCols(long count);
  long MaxRows() const { return maxRows_; }
  void MaxRows(long count);

  // The addressed cells, -1 spread over the data cells and clipped to the sheet.
  CellRange addressed() const;

  // Cell contents: read from the first addressed cell, written to every one.
  std::string Text() const;
  void Text(std::string_view text);
  // A drop-down's Value is the index of its text in the list ("" when not there), a
  // check box's "1" or "0" (written also as True, False or -1); other cells give their text.
  std::string Value() const;
  void Value(std::string_view value);

  // Cell settings.
  grid::CellType CellType() const { return style().type; }
  void CellType(grid::CellType type);
  int TypeMaxEditLen() const { return style().maxEditLen; }
  void TypeMaxEditLen(int length);
  // Entries each followed by a tab.
  std::string TypeComboBoxList() const;
  void TypeComboBoxList(std::string_view entries);
  const std::string& TypeButtonText() const { return style().buttonText; }
  void TypeButtonText(std::string_view text);
  const std::string& TypeButtonPicture() const { return style().buttonPicture; }
  void TypeButtonPicture(std::string_view path);
  vb::Colour TypeButtonColor() const { return style().buttonColour; }
  void TypeButtonColor(vb::Colour colour);
  bool Lock() const { return style().lock; }
  void Lock(bool lock);
  vb::Colour BackColor() const { return style().back; }
  void BackColor(vb::Colour colour);
  vb::Colour ForeColor() const { return style().fore; }
  void ForeColor(vb::Colour colour);

  // The border that ActionSetBorder gives the addressed cells.
  int CellBorderStyle() const { return pendingBorder_.style; }
  void CellBorderStyle(int style) { pendingBorder_.style = style; }
  int CellBorderType() const { return pendingBorder_.sides; }
  void CellBorderType(int sides) { pendingBorder_.sides = sides; }
  vb::Colour CellBorderColor() const { return pendingBorder_.colour; }
  void CellBorderColor(vb::Colour colour) { pendingBorder_.colour = colour; }

  void Action(int action);
  int Position() const { return position_; }
  void Position(int position) { position_ = position; }

  // Layout. Widths are in characters, heights in points.
  double ColWidth(long col) const;
  void ColWidth(long col, double width);
  double MaxTextColWidth(long col) const;
  double RowHeight(long row) const;
  void RowHeight(long row, double height);
  // Of the addressed columns (rows); hidden ones keep their cells.
  bool ColHidden() const;
  void ColHidden(bool hidden);
  bool RowHidden() const;
  void RowHidden(bool hidden);
  // Data columns from column 1 that stay in view when the sheet scrolls sideways.
  long ColsFrozen() const { return colsFrozen_; }
  void ColsFrozen(long count);
  bool ReDraw() const { return redraw_; }
  void ReDraw(bool on);
  bool EditMode() const { return editMode_; }
  void EditMode(bool on);
  long ActiveCol() const { return activeCol_; }
  long ActiveRow() const { return activeRow_; }
  const std::string& PrintJobName() const { return printJobName_; }
  void PrintJobName(std::string_view title) { printJobName_ = title; }

  // Direct reads by cell, for the view.
  bool contains(long col, long row) const;
  const std::string& textAt(long col, long row) const;
  const CellStyle& styleAt(long col, long row) const;
  bool colHidden(long col) const { return colLayout_.at(static_cast<std::size_t>(col)).hidden; }
  bool rowHidden(long row) const { return rowLayout_.at(static_cast<std::size_t>(row)).hidden; }
  // A cell a person can change.
  bool editable(long col, long row) const;

  void setObserver(SheetObserver* observer) { observer_ = observer; }
  SheetNotices notices;

  // What a person does. Each returns whether it took effect.
  // Typed text, checked against the cell's type, lock and TypeMaxEditLen; raises change.
  bool typeText(long col, long row, std::string_view text);
  // A check box click flips it; a button click presses it. Raise buttonClicked and change.
  bool clickButton(long col, long row);
  // A drop-down entry picked: raises comboCloseUp and, when the text changed, change.
  bool pickEntry(long col, long row, int index);
  // The window's editor was committed or dropped.
  void editEnded() { editMode_ = false; }
  // Moving the active cell raises leaveCell, whose handler may cancel the move.
  bool moveActiveCell(long col, long row);
  void clickCell(long col, long row);
  void doubleClickCell(long col, long row);
  void rightClickCell(long col, long row, int x, int y);
  // The key code (character) as the handler leaves it; 0: the key is swallowed.
  int keyDown(int keyCode, int shift);
  int keyPress(int keyAscii);
  int keyUp(int keyCode, int shift);

 private:
  struct Cell {
    std::string text;
    std::uint32_t style = 0;
  };
  struct Line {
    double size = 0;
    bool hidden = false;
  };

  Cell* cell(long col, long row);
  const Cell* cell(long col, long row) const;
  const CellStyle& style() const;
  void restyle(const std::function<void(CellStyle&)>& change);
  std::uint32_t styleId(const CellStyle& style);
  void forEachCell(const CellRange& range, const std::function<void(Cell&)>& visit);
  void setLines(std::vector<Line>& lines, long first, long last, const std::function<void(Line&)>& change);
  CellRange lines(long from, long to, long max, bool block) const;
  void changed(const CellRange& range);
  void relaidOut();
  void raise(const std::function<void()>& notice);

  long col_ = 1;
  long row_ = 1;
  long col2_ = 1;
  long row2_ = 1;
  bool blockMode_ = false;
  long maxCols_ = 0;
  long maxRows_ = 0;
  std::vector<std::vector<Cell>> cells_;     // [row][col]
  std::vector<std::uint32_t> columnStyles_;  // what new rows take
  std::vector<CellStyle> styles_;
  std::map<CellStyle, std::uint32_t> styleIds_;
  std::vector<Line> colLayout_;
  std::vector<Line> rowLayout_;
  Border pendingBorder_;
  int position_ = PositionTop;
  long colsFrozen_ = 0;
  bool redraw_ = true;
  bool missedRedraw_ = false;
  bool editMode_ = false;
  long activeCol_ = 1;
  long activeRow_ = 1;
  std::string printJobName_;
  SheetObserver* observer_ = nullptr;
};

}  // namespace ui::grid

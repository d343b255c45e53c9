#pragma once
// A workbook as the worksheet control keeps it, without a window: sheets of cells with
// formulas recalculated after every change, formats, protection, defined names, sort,
// embedded controls and pictures. Rows and columns are 1-based; cell members without RC
// work on the active cell of the active sheet.
#include <array>
#include <bitset>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/BookEvents.h"
#include "sheet/CellFormat.h"
#include "sheet/Geometry.h"
#include "sheet/Sheet.h"

namespace sheet {

class BookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class CellType { Empty, Number, Text, Bool, Error };
enum class Clear { Values = 1, Formats = 2, All = 3 };
enum class WidthUnits { Characters = 0, Twips = 1 };

// A book-level name: the reference text as defined, read on the sheet active then.
struct DefinedName {
  std::string name;
  std::string text;
  int sheet = 0;
  bool operator==(const DefinedName&) const = default;
};

struct ViewSettings {
  bool showTabs = true;
  bool showHScrollBar = true;
  bool showVScrollBar = true;
  bool showRowHeading = true;
  bool showColHeading = true;
  bool showGridLines = true;
  bool operator==(const ViewSettings&) const = default;
};

class Book : private FormulaContext {
 public:
  Book();

  // Sheets; the active one is numbered from 1.
  int numSheets() const { return static_cast<int>(sheets_.size()); }
  void setNumSheets(int count);
  // A new sheet numbered `before`, the later ones moving up; names keep referring to their sheets.
  void insertSheet(int before);
  int sheet() const { return active_ + 1; }
  void setSheet(int number);
  std::string sheetName(int number) const;
  void setSheetName(int number, const std::string& name);
  Sheet& activeSheet() { return sheets_[active_]; }
  const Sheet& activeSheet() const { return sheets_[active_]; }
  const Sheet& sheetAt(int number) const;

  int maxRow() const { return activeSheet().maxRow; }
  void setMaxRow(int rows);
  int maxCol() const { return activeSheet().maxCol; }
  void setMaxCol(int cols);
  // The last row and column that hold a value or formula; 0 on an empty sheet.
  int lastRow() const;
  int lastCol() const;

  // Active cell and selection.
  int row() const { return activeSheet().activeRow; }
  int col() const { return activeSheet().activeCol; }
  void setActiveCell(int row, int col);
  void setRow(int row) { setActiveCell(row, col()); }
  void setCol(int col) { setActiveCell(row(), col); }
  Range selection() const { return activeSheet().selection; }
  void setSelection(int firstRow, int firstCol, int lastRow, int lastCol);
  // "$A$1:$C$4", or "$B$2" for one cell.
  std::string selectionText() const;
  void setSelectionText(const std::string& text);
  int topRow() const { return activeSheet().topRow; }
  void setTopRow(int row);

  // Cells. A formula is written without "="; an invalid one is refused.
  std::string text() const { return textRC(row(), col()); }
  void setText(const std::string& text) { setTextRC(row(), col(), text); }
  double number() const { return numberRC(row(), col()); }
  void setNumber(double number) { setNumberRC(row(), col(), number); }
  std::string formula() const { return formulaRC(row(), col()); }
  void setFormula(const std::string& formula) { setFormulaRC(row(), col(), formula); }
  std::string textRC(int row, int col) const;
  void setTextRC(int row, int col, const std::string& text);
  double numberRC(int row, int col) const;
  void setNumberRC(int row, int col, double number);
  std::string formulaRC(int row, int col) const;
  void setFormulaRC(int row, int col, const std::string& formula);
  std::string formattedTextRC(int row, int col) const;
  Value valueRC(int row, int col) const;
  CellType cellType(int row, int col) const;
  // What the user typed: "=" starts a formula, a number is a number, anything else text.
  void setEntryRC(int row, int col, const std::string& entry);
  void editClear(Clear what);

  // Formats: whole ones, parts applied to the selection or a range, the palette.
  const CellFormat& cellFormat(int row, int col) const;
  void applyFormat(const Range& range, const FormatChange& change);
  void applyFormat(const FormatChange& change) { applyFormat(selection(), change); }
  const std::vector<CellFormat>& formats() const { return formats_; }
  Colour paletteEntry(int index) const;
  void setPaletteEntry(int index, Colour colour);
  const std::array<Colour, 56>& palette() const { return palette_; }

  // Columns and rows of the active sheet.
  std::string colText(int col) const;
  void setColText(int col, const std::string& text);
  bool colHidden(int col) const;
  void setColHidden(int col, bool hidden);
  WidthUnits colWidthUnits() const { return widthUnits_; }
  void setColWidthUnits(WidthUnits units) { widthUnits_ = units; }
  int colWidth(int col) const;
  void setColWidth(int col, int width);
  int colWidthTwips(int col) const;
  void setColWidthTwips(int col, int twips);
  // Fits the columns to the widest text of the given rows as each cell shows it.
  void setColWidthAuto(int firstRow, int firstCol, int lastRow, int lastCol);
  // Fits every column of the active sheet to what its cells show, so that every number shows
  // whole; a text with an empty cell to its right runs on into it and is passed over.
  void fitColumns();
  // Measures a text in a font, in twips, for the fit; a view measures as it draws. Without one
  // every character counts as a digit of the font, 0.6 of its size.
  using TextWidth = std::function<double(const Font& font, const std::string& text)>;
  void setTextWidth(TextWidth measure) { textWidth_ = std::move(measure); }
  int rowHeight(int row) const;
  void setRowHeight(int row, int twips);
  bool rowHidden(int row) const;
  void setRowHidden(int row, bool hidden);
  std::string rowText(int row) const;
  void setRowText(int row, const std::string& text);
  void setRowHeadingWidthTwips(int twips);
  ViewSettings& view() { return view_; }
  const ViewSettings& view() const { return view_; }
  PrintSettings& printSettings() { return activeSheet().print; }

  // Protection guards what the user types, never what code writes.
  bool sheetProtected() const { return activeSheet().isProtected; }
  void setSheetProtected(bool on) { activeSheet().isProtected = on; }
  bool bookProtected() const { return bookProtected_; }
  void setBookProtected(bool on) { bookProtected_ = on; }
  bool userMayEdit(int row, int col) const;

  // Book-level names, found without regard to case.
  std::string definedName(const std::string& name) const;
  // The name's reference with its sheet ("Sheet1!$A$9:$A$20"); empty when there is no such name.
  std::string definedReference(const std::string& name) const;
  void setDefinedName(const std::string& name, const std::string& reference);
  void deleteDefinedName(const std::string& name);
  const std::map<std::string, DefinedName>& definedNames() const { return names_; }

  // Sorts the rows (byRows) or columns of a range, ascending and stable, by up to three
  // keys: a column (row) number, or 0 or -1 for none. Relative references in the moved
  // formulas move with them.
  void sort(const Range& range, bool byRows, const std::array<int, 3>& keys);
  // The selection as text: cells by tabs, rows by CR LF; written back from its top-left.
  std::string clip() const;
  void setClip(const std::string& text);

  // Embedded controls and pictures, by an id unique in the book; made on the active sheet.
  int objCreate(ObjectKind kind, const ObjectPosition& position);
  int objCreatePicture(const ObjectPosition& position, const std::string& png);
  SheetObject& object(int id);
  const SheetObject& object(int id) const;
  int objNameToID(const std::string& name) const;  // 0 when there is none
  void objSetPos(int id, const ObjectPosition& position);
  TwipsRect objPosToTwips(int id) const;
  void objSetSelection(int id);
  void objDelete(int id);
  // From code or the user alike, a change of value is reported.
  void setObjValue(int id, int value);
  void clickObject(int id);

  BookEvents& events() { return events_; }
  // Told after every change made through the members above, for a view to show it.
  void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }
  // Takes the other book's sheets, names, formats and settings; handlers, observer and measure stay.
  void takeContentOf(Book&& other);

  // Edits as the user makes them through a view: refused in locked cells of a protected
  // sheet and when a handler cancels.
  bool startEdit(std::string& editText);
  bool endEdit(std::string text);

  // Chart sheets, written to .xlsx only, after the worksheets.
  void addChartSheet(ChartSheet chartSheet) { chartSheets_.push_back(std::move(chartSheet)); }
  std::vector<ChartSheet>& chartSheets() { return chartSheets_; }
  const std::vector<ChartSheet>& chartSheets() const { return chartSheets_; }

  // Whole-book access for views, printing and files.
  const std::vector<Sheet>& sheets() const { return sheets_; }
  std::vector<Sheet>& sheets() { return sheets_; }
  std::uint32_t formatIndex(const CellFormat& format);
  // A cell's value, formulas calculated; the sheet is 0-based.
  Value valueAt(int sheet, int row, int col) const;
  // Brings every formula up to date now; a read after a change does it by itself.
  void recalculate() const;

 private:
  Value cellValue(int sheet, int row, int col) const override;
  Value areaSum(const Area& area) const override;
  int sheetIndex(std::string_view name) const override;
  bool resolveName(std::string_view name, Area& area, Value& error) const override;

  Value calculated(int sheet, const Cell& cell) const;
  void noteRead(int sheet) const;
  Sheet& checkedSheet(int number);
  void checkCell(int row, int col) const;
  Cell& cellAt(int row, int col);
  Sheet& ownerOf(int id);
  const Sheet& ownerOf(int id) const { return const_cast<Book*>(this)->ownerOf(id); }
  void dropIfBlank(int row, int col);
  // A change that may touch any value, or one of the active sheet's cells only.
  void changed();
  void changedCells();
  void notify() const {
    if (observer_) observer_();
  }

  std::vector<Sheet> sheets_;
  std::vector<ChartSheet> chartSheets_;
  int active_ = 0;
  std::vector<CellFormat> formats_;
  std::map<CellFormat, std::uint32_t> formatIndex_;
  std::array<Colour, 56> palette_;
  std::map<std::string, DefinedName> names_;  // by upper-case name
  WidthUnits widthUnits_ = WidthUnits::Characters;
  ViewSettings view_;
  bool bookProtected_ = false;
  BookEvents events_;
  std::function<void()> observer_;
  TextWidth textWidth_;
  // The width a fit gives the cell's shown text, padding included; 0 when it shows none.
  int fittedWidth(int row, int col) const;
  // Recalculation redoes the sheets changed since the last one and the sheets that read them.
  mutable std::uint64_t generation_ = 1;
  mutable bool allStale_ = true;
  mutable std::bitset<256> staleSheets_;
  mutable std::vector<std::uint64_t> sheetGenerations_;  // of the results on each sheet
  mutable std::vector<std::bitset<256>> reads_;          // the sheets each sheet's formulas read
  mutable int evaluating_ = -1;                          // the sheet of the formula being evaluated
  mutable int depth_ = 0;
  mutable std::map<std::array<int, 5>, Value> areaSums_;  // of this recalculation
};

}  // namespace sheet

/*
 * Holds the workbook model: sheets with sparse maps of cells, defined names, shared cell formats,
 * a palette, sizes and the selection. Row, column and sheet numbers count from 1 in the editing
 * methods, while active_, the sheet of a defined name and the calculation methods use indexes from
 * 0. An edit stores a value or a parsed formula and marks the active sheet or the whole book
 * stale, but computes nothing. The next read through valueAt calls recalculate, which finds the
 * affected sheets and evaluates their formulas; these call back into cellValue, areaSum,
 * sheetIndex and resolveName. Invalid arguments are reported as BookError.
 */
#include "sheet/Book.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "sheet/NumberFormat.h"

namespace sheet {
namespace {

// Limits how many formulas may be under evaluation inside one another, because each level uses
// stack. At depth 2000 calculated returns the value error instead of descending further.
constexpr int kDeepestCalculation = 2000;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Swaps the red and blue bytes and leaves green in place: bgr(0xFF8080) is 0x800000 | 0x8000 |
// 0xFF, which is 0x8080FF.
constexpr Colour bgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16); }

// The spreadsheet's default palette.
constexpr std::array<Colour, 56> kPalette = {
    bgr(0x000000), bgr(0xFFFFFF), bgr(0xFF0000), bgr(0x00FF00), bgr(0x0000FF), bgr(0xFFFF00), bgr(0xFF00FF),
    bgr(0x00FFFF), bgr(0x800000), bgr(0x008000), bgr(0x000080), bgr(0x808000), bgr(0x800080), bgr(0x008080),
    bgr(0xC0C0C0), bgr(0x808080), bgr(0x9999FF), bgr(0x993366), bgr(0xFFFFCC), bgr(0xCCFFFF), bgr(0x660066),
    bgr(0xFF8080), bgr(0x0066CC), bgr(0xCCCCFF), bgr(0x000080), bgr(0xFF00FF), bgr(0xFFFF00), bgr(0x00FFFF),
    bgr(0x800080), bgr(0x800000), bgr(0x008080), bgr(0x0000FF), bgr(0x00CCFF), bgr(0xCCFFFF), bgr(0xCCFFCC),
    bgr(0xFFFF99), bgr(0x99CCFF), bgr(0xFF99CC), bgr(0xCC99FF), bgr(0xFFCC99), bgr(0x3366FF), bgr(0x33CCCC),
    bgr(0x99CC00), bgr(0xFFCC00), bgr(0xFF9900), bgr(0xFF6600), bgr(0x666699), bgr(0x969696), bgr(0x003366),
    bgr(0x339966), bgr(0x003300), bgr(0x333300), bgr(0x993300), bgr(0x993366), bgr(0x333399), bgr(0x333333)};

// The length is counted in bytes, so a name with multi-byte characters reaches the limit of 31
// with fewer letters.
bool validSheetName(const std::string& name) {
  return !name.empty() && name.size() <= 31 && name.find_first_of("[]:*?/\\") == std::string::npos;
}

// Accepts any two opposite corners: (5, 3, 2, 7) becomes rows 2 to 5 and columns 3 to 7.
Range ordered(int firstRow, int firstCol, int lastRow, int lastCol) {
  return {std::min(firstRow, lastRow), std::min(firstCol, lastCol), std::max(firstRow, lastRow),
          std::max(firstCol, lastCol)};
}

}  // namespace

Book::Book() : palette_(kPalette) {
  // The default format has to be registered first, since index 0 means "no format of its own" to
  // cellFormat, dropIfBlank and editClear.
  formatIndex(CellFormat{});
  setNumSheets(1);
}

void Book::setNumSheets(int count) {
  if (count < 1 || count > 256) throw BookError("Invalid number of sheets");
  for (int n = numSheets() + 1; n <= count; ++n) {
    Sheet sheet;
    // Names must be unique without regard to case, because sheetIndex compares them that way. If
    // "Sheet3" is already taken when the third sheet is added, the new one becomes "Sheet3_".
    sheet.name = "Sheet" + std::to_string(n);
    while (sheetIndex(sheet.name) >= 0) sheet.name += "_";
    sheets_.push_back(std::move(sheet));
  }
  // After the loop above this can shrink the book but not grow it. Names bound to a removed sheet
  // stay in names_, and resolveName answers them with the reference error.
  sheets_.resize(static_cast<std::size_t>(count));
  active_ = std::min(active_, count - 1);
  changed();
}

void Book::insertSheet(int before) {
  // A value of numSheets() + 1 is allowed and appends the sheet at the end.
  if (before < 1 || before > numSheets() + 1) throw BookError("Invalid sheet number");
  if (numSheets() >= 256) throw BookError("Invalid number of sheets");
  Sheet sheet;
  // Counts upwards until a name is free. With "Sheet1" and "Sheet3" present, n starts at 3, finds
  // that name taken and settles on "Sheet4".
  for (int n = numSheets() + 1; sheet.name.empty() || sheetIndex(sheet.name) >= 0; ++n)
    sheet.name = "Sheet" + std::to_string(n);
  const int index = before - 1;
  sheets_.insert(sheets_.begin() + index, std::move(sheet));
  // Names and active_ hold sheet indexes, so those at or behind the insertion point move up by one
  // to stay with the same sheet.
  for (auto& [key, name] : names_)
    if (name.sheet >= index) ++name.sheet;
  if (active_ >= index) ++active_;
  changed();
}

Sheet& Book::checkedSheet(int number) {
  if (number < 1 || number > numSheets()) throw BookError("Invalid sheet number");
  return sheets_[number - 1];
}

// Borrows the range check of the non-const method; the result is handed out as const, so the cast
// gives callers no write access.
const Sheet& Book::sheetAt(int number) const { return const_cast<Book*>(this)->checkedSheet(number); }

// Called for its exception alone, checkedSheet guards active_. Formulas do not depend on the
// active sheet, so the observer is told but nothing becomes stale.
void Book::setSheet(int number) {
  checkedSheet(number);
  active_ = number - 1;
  notify();
}

std::string Book::sheetName(int number) const { return sheetAt(number).name; }

void Book::setSheetName(int number, const std::string& name) {
  Sheet& sheet = checkedSheet(number);
  int other = sheetIndex(name);
  // A sheet may take its own name again, for instance in another case, because a match with itself
  // is not a clash.
  if (!validSheetName(name) || (other >= 0 && other != number - 1)) throw BookError("Invalid sheet name");
  sheet.name = name;
  // Formulas look sheets up by name when they are evaluated, so a rename can break or mend
  // references in any sheet and the whole book becomes stale.
  changed();
}

// Sets the limit and leaves the cells beyond it stored. Formulas can still read those, because
// cellValue does not check the limit.
void Book::setMaxRow(int rows) {
  if (rows < 1 || rows > kLastRow) throw BookError("Invalid row");
  activeSheet().maxRow = rows;
}

void Book::setMaxCol(int cols) {
  if (cols < 1 || cols > kLastColumn) throw BookError("Invalid column");
  activeSheet().maxCol = cols;
}

// The cells are ordered by row and then by column, so the first cell with data found from the back
// lies in the last used row. Cells that carry just a format do not count, and an empty sheet gives
// 0.
int Book::lastRow() const {
  const auto& cells = activeSheet().cells;
  for (auto it = cells.rbegin(); it != cells.rend(); ++it)
    if (it->second.holdsData()) return it->first.row;
  return 0;
}

// Unlike lastRow this has to visit all cells, as the row comes first in their order and the widest
// row can be anywhere.
int Book::lastCol() const {
  int last = 0;
  for (const auto& [key, cell] : activeSheet().cells)
    if (cell.holdsData()) last = std::max(last, key.col);
  return last;
}

// Zero and negative numbers throw as well as those past the limits. Setters call this before they
// index the sheet's maps, where operator[] would otherwise create an entry for an invalid
// position.
void Book::checkCell(int row, int col) const {
  if (row < 1 || row > maxRow()) throw BookError("Invalid row");
  if (col < 1 || col > maxCol()) throw BookError("Invalid column");
}

void Book::setActiveCell(int row, int col) {
  checkCell(row, col);
  Sheet& sheet = activeSheet();
  sheet.activeRow = row;
  sheet.activeCol = col;
  sheet.selection = {row, col, row, col};
  notify();
  if (events_.selChange) events_.selChange();
}

void Book::setSelection(int firstRow, int firstCol, int lastRow, int lastCol) {
  checkCell(firstRow, firstCol);
  checkCell(lastRow, lastCol);
  Sheet& sheet = activeSheet();
  // The active cell becomes the top left corner, whichever corner came first: (5, 3, 2, 7) makes
  // row 2, column 3 active. The event follows last, so a handler sees the new state.
  sheet.selection = ordered(firstRow, firstCol, lastRow, lastCol);
  sheet.activeRow = sheet.selection.firstRow;
  sheet.activeCol = sheet.selection.firstCol;
  notify();
  if (events_.selChange) events_.selChange();
}

std::string Book::selectionText() const {
  Range s = selection();
  // Both corners are marked absolute. The last field tells an area from a single cell and is false
  // when the corners coincide.
  Reference r{{},
              {s.firstRow, s.firstCol, true, true},
              {s.lastRow, s.lastCol, true, true},
              !(s.firstRow == s.lastRow && s.firstCol == s.lastCol)};
  return referenceText(r);
}

void Book::setSelectionText(const std::string& text) {
  auto r = parseReference(text);
  // A reference that names a sheet is refused, since the selection belongs to the active sheet and
  // this method does not switch sheets.
  if (!r || !r->sheet.empty()) throw BookError("Invalid selection: " + text);
  setSelection(r->first.row, r->first.col, r->last.row, r->last.col);
}

void Book::setTopRow(int row) {
  checkCell(row, 1);
  activeSheet().topRow = row;
  notify();
}

// Creates the cell when it does not exist yet. A caller that may leave it without data and format
// has to call dropIfBlank afterwards, or the map fills with blank cells.
Cell& Book::cellAt(int row, int col) {
  checkCell(row, col);
  return activeSheet().cells[{row, col}];
}

// Keeps the map sparse, on which lastRow, areaSum and fitColumns depend for speed. The cell may be
// gone afterwards, so a reference obtained from cellAt must not be used after this call.
void Book::dropIfBlank(int row, int col) {
  auto& cells = activeSheet().cells;
  auto it = cells.find({row, col});
  if (it != cells.end() && !it->second.holdsData() && it->second.format == 0) cells.erase(it);
}

// For changes that can alter what a name or sheet index means anywhere in the book. The flag is
// set before notify, so an observer that reads a value gets a recalculated one.
void Book::changed() {
  allStale_ = true;
  notify();
}

// Marks just the active sheet, the one cell edits go to; recalculate later adds the sheets that
// read from it.
void Book::changedCells() {
  staleSheets_.set(static_cast<std::size_t>(active_));
  notify();
}

std::string Book::textRC(int row, int col) const { return displayText(valueRC(row, col)); }

void Book::setTextRC(int row, int col, const std::string& text) {
  Cell& cell = cellAt(row, col);
  cell.formula.reset();
  // Empty text makes the cell empty rather than a text of length zero, so that dropIfBlank can
  // remove it if it has no format either.
  cell.value = text.empty() ? Value{} : Value::of(text);
  dropIfBlank(row, col);
  changedCells();
}

double Book::numberRC(int row, int col) const {
  Value v = valueRC(row, col);
  double number = 0;
  // A text that does not read as a number counts as 0, whatever numericText left in the variable.
  if (v.kind == Value::Kind::Text) return numericText(v.text, number) ? number : 0;
  return v.number;
}

void Book::setNumberRC(int row, int col, double number) {
  if (!std::isfinite(number)) throw BookError("Invalid number");
  Cell& cell = cellAt(row, col);
  cell.formula.reset();
  cell.value = Value::of(number);
  changedCells();
}

// Gives a formula without its leading "=", because setFormulaRC strips that sign before parsing.
// Other cells give their stored value as text.
std::string Book::formulaRC(int row, int col) const {
  checkCell(row, col);
  const Cell* cell = activeSheet().find(row, col);
  if (!cell) return {};
  return cell->formula ? cell->formula->text() : displayText(cell->value);
}

void Book::setFormulaRC(int row, int col, const std::string& formula) {
  std::string_view text = formula;
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  // Parsing comes before cellAt, so a formula with an error leaves the cell as it was and creates
  // no new one.
  std::shared_ptr<const Formula> parsed;
  try {
    parsed = std::make_shared<const Formula>(Formula::parse(text));
  } catch (const FormulaError& e) { throw BookError(std::string("Invalid formula: ") + e.what()); }
  Cell& cell = cellAt(row, col);
  cell.formula = std::move(parsed);
  cell.value = {};
  changedCells();
}

Value Book::valueRC(int row, int col) const {
  checkCell(row, col);
  return valueAt(active_, row, col);
}

// The entrance for reads from outside a calculation, where pending work is done first. Formulas
// use cellValue instead, which takes the state as it is.
Value Book::valueAt(int sheet, int row, int col) const {
  if (allStale_ || staleSheets_.any()) recalculate();
  return cellValue(sheet, row, col);
}

std::string Book::formattedTextRC(int row, int col) const {
  return formattedText(valueRC(row, col), cellFormat(row, col).numberFormat);
}

// The cast requires CellType and Value::Kind to number their kinds alike, so both must be changed
// together.
CellType Book::cellType(int row, int col) const { return static_cast<CellType>(valueRC(row, col).kind); }

void Book::setEntryRC(int row, int col, const std::string& entry) {
  double number = 0;
  // The order decides the type: formula, then number, then text. A lone "=" is too short to be a
  // formula, whereas a longer entry that fails to parse throws and is not kept as text.
  if (entry.size() > 1 && entry[0] == '=')
    setFormulaRC(row, col, entry.substr(1));
  else if (numericText(entry, number))
    setNumberRC(row, col, number);
  else
    setTextRC(row, col, entry);
}

void Book::editClear(Clear what) {
  Range s = selection();
  auto& cells = activeSheet().cells;
  // Walks the stored cells from the first to the last row of the selection and skips those outside
  // its columns. Blank positions cost nothing, even when a whole sheet is selected.
  for (auto it = cells.lower_bound({s.firstRow, s.firstCol}); it != cells.end() && it->first.row <= s.lastRow;) {
    if (it->first.col < s.firstCol || it->first.col > s.lastCol) {
      ++it;
      continue;
    }
    Cell& cell = it->second;
    // The argument is a set of bits, so values and formats can be cleared in one call.
    if (static_cast<int>(what) & static_cast<int>(Clear::Values)) cell.formula.reset(), cell.value = {};
    if (static_cast<int>(what) & static_cast<int>(Clear::Formats)) cell.format = 0;
    // erase returns the following cell, which keeps the iterator usable after a removal.
    it = !cell.holdsData() && cell.format == 0 ? cells.erase(it) : std::next(it);
  }
  changedCells();
}

const CellFormat& Book::cellFormat(int row, int col) const {
  const Cell* cell = activeSheet().find(row, col);
  return formats_[cell ? cell->format : 0];
}

// Equal formats share one index. The size before the append is the position the new format gets,
// so the map and formats_ agree as long as both change only together.
std::uint32_t Book::formatIndex(const CellFormat& format) {
  auto [it, added] = formatIndex_.emplace(format, static_cast<std::uint32_t>(formats_.size()));
  if (added) formats_.push_back(format);
  return it->second;
}

void Book::applyFormat(const Range& range, const FormatChange& change) {
  checkCell(range.firstRow, range.firstCol);
  checkCell(range.lastRow, range.lastCol);
  Range r = ordered(range.firstRow, range.firstCol, range.lastRow, range.lastCol);
  for (int row = r.firstRow; row <= r.lastRow; ++row) {
    for (int col = r.firstCol; col <= r.lastCol; ++col) {
      Cell& cell = cellAt(row, col);
      // Works on a copy, since the stored format may be shared with cells outside the range.
      CellFormat f = formats_[cell.format];
      if (change.font) f.font = *change.font;
      // Comes after the whole font, so a separate colour wins over the one contained in
      // change.font.
      if (change.fontColour) f.font.colour = *change.fontColour;
      if (change.fill) f.fill = *change.fill;
      if (change.numberFormat) f.numberFormat = *change.numberFormat;
      if (change.alignment) f.alignment = *change.alignment;
      if (change.locked) f.locked = *change.locked;
      if (change.hidden) f.hidden = *change.hidden;
      auto side = [](Border& border, const std::optional<Border>& outer, const std::optional<Border>& inner,
                     bool atEdge) {
        const auto& part = atEdge ? outer : inner;
        if (part) border = *part;
      };
      // A side on the rim of the range takes the outer border and the others take the inner one.
      // In columns 2 to 4, column 2 gets change.left on its left and innerVertical on its right,
      // while column 3 gets innerVertical on both sides. A range one column wide gets both outer
      // borders.
      side(f.left, change.left, change.innerVertical, col == r.firstCol);
      side(f.right, change.right, change.innerVertical, col == r.lastCol);
      side(f.top, change.top, change.innerHorizontal, row == r.firstRow);
      side(f.bottom, change.bottom, change.innerHorizontal, row == r.lastRow);
      cell.format = formatIndex(f);
      // cellAt created a cell for each position, and this removes those that ended with the
      // default format and no data.
      dropIfBlank(row, col);
    }
  }
  notify();
}

Colour Book::paletteEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(palette_.size())) throw BookError("Invalid palette index");
  return palette_[static_cast<std::size_t>(index)];
}

void Book::setPaletteEntry(int index, Colour colour) {
  // Called for its range check. The mask below drops the top byte, so 0xFF123456 is stored as
  // 0x123456.
  paletteEntry(index);
  palette_[static_cast<std::size_t>(index)] = colour & 0xFFFFFF;
  notify();
}

std::string Book::colText(int col) const {
  // Row 1 lies within any valid row limit, so this checks the column alone; the row methods do the
  // same with column 1.
  checkCell(1, col);
  return activeSheet().column(col).heading;
}

void Book::setColText(int col, const std::string& text) {
  checkCell(1, col);
  activeSheet().columns[col].heading = text;
  notify();
}

bool Book::colHidden(int col) const {
  checkCell(1, col);
  return activeSheet().column(col).hidden;
}

// The flag is kept apart from the width, so a column shown again has its former width.
void Book::setColHidden(int col, bool hidden) {
  checkCell(1, col);
  activeSheet().columns[col].hidden = hidden;
  notify();
}

int Book::colWidthTwips(int col) const {
  checkCell(1, col);
  return activeSheet().column(col).widthTwips;
}

void Book::setColWidthTwips(int col, int twips) {
  checkCell(1, col);
  if (twips < 0 || twips > 0xFFFF) throw BookError("Invalid column width");
  activeSheet().columns[col].widthTwips = twips;
  notify();
}

int Book::colWidth(int col) const {
  int twips = colWidthTwips(col);
  // The other unit is 1/256 of a character, and half the divisor is added to round to the nearest.
  // A width of 512 is stored by setColWidth as 2 * kTwipsPerCharacter and is read back here as
  // 512.
  return widthUnits_ == WidthUnits::Twips ? twips : (twips * 256 + kTwipsPerCharacter / 2) / kTwipsPerCharacter;
}

void Book::setColWidth(int col, int width) {
  setColWidthTwips(col, widthUnits_ == WidthUnits::Twips ? width : (width * kTwipsPerCharacter + 128) / 256);
}

// Returns 0 for a cell that shows nothing, which setColWidthAuto takes as no demand. Without a
// textWidth_ function it estimates 12 twips per byte and point of font size: "12345" at size 10
// needs 5 * 12 * 10 = 600, plus 90 of padding, so 690. The cap keeps the result within what
// setColWidthTwips accepts.
int Book::fittedWidth(int row, int col) const {
  constexpr int kPadding = 90;
  constexpr double kDigitPerPoint = 0.6 * 20;
  const std::string text = formattedTextRC(row, col);
  if (text.empty()) return 0;
  const Font& font = cellFormat(row, col).font;
  const double width =
      textWidth_ ? textWidth_(font, text) : static_cast<double>(text.size()) * kDigitPerPoint * font.size;
  return std::min(static_cast<int>(std::ceil(width)) + kPadding, 0xFFFF);
}

void Book::setColWidthAuto(int firstRow, int firstCol, int lastRow, int lastCol) {
  Range r = ordered(firstRow, firstCol, lastRow, lastCol);
  checkCell(r.firstRow, r.firstCol);
  checkCell(r.lastRow, r.lastCol);
  for (int col = r.firstCol; col <= r.lastCol; ++col) {
    int widest = 0;
    for (int row = r.firstRow; row <= r.lastRow; ++row) widest = std::max(widest, fittedWidth(row, col));
    // The column may become narrower as well as wider, but it keeps its width when the range shows
    // nothing in it.
    if (widest > 0) setColWidthTwips(col, widest);
  }
}

void Book::fitColumns() {
  std::map<int, int> widest;
  const Sheet& sheet = activeSheet();
  for (const auto& [key, cell] : sheet.cells) {
    if (!cell.holdsData()) continue;
    const Cell* next = sheet.find(key.row, key.col + 1);
    // A text whose right neighbour holds no data can run on into that cell, so it does not force
    // its column wider. Numbers, truth values and errors are measured in any case.
    const bool runsOn = valueRC(key.row, key.col).kind == Value::Kind::Text && (!next || !next->holdsData());
    if (!runsOn) widest[key.col] = std::max(widest[key.col], fittedWidth(key.row, key.col));
  }
  // Unlike setColWidthAuto this widens columns and does not narrow them.
  for (const auto& [col, width] : widest)
    if (width > colWidthTwips(col)) setColWidthTwips(col, width);
}

int Book::rowHeight(int row) const {
  checkCell(row, 1);
  return activeSheet().row(row).heightTwips;
}

void Book::setRowHeight(int row, int twips) {
  checkCell(row, 1);
  if (twips < 0 || twips > 8192) throw BookError("Invalid row height");
  activeSheet().rows[row].heightTwips = twips;
  notify();
}

std::string Book::rowText(int row) const {
  checkCell(row, 1);
  return activeSheet().row(row).heading;
}

void Book::setRowText(int row, const std::string& text) {
  checkCell(row, 1);
  activeSheet().rows[row].heading = text;
  notify();
}

void Book::setRowHeadingWidthTwips(int twips) {
  if (twips < 0 || twips > 0xFFFF) throw BookError("Invalid row heading width");
  activeSheet().rowHeadingTwips = twips;
  notify();
}

bool Book::rowHidden(int row) const {
  checkCell(row, 1);
  return activeSheet().row(row).hidden;
}

void Book::setRowHidden(int row, bool hidden) {
  checkCell(row, 1);
  activeSheet().rows[row].hidden = hidden;
  notify();
}

// A locked cell is closed just while the sheet is protected. startEdit and endEdit ask this; the
// setters do not, so the program itself can still write to a protected sheet.
bool Book::userMayEdit(int row, int col) const { return !sheetProtected() || !cellFormat(row, col).locked; }

std::string Book::definedName(const std::string& name) const {
  auto it = names_.find(upper(name));
  return it == names_.end() ? std::string() : it->second.text;
}

std::string Book::definedReference(const std::string& name) const {
  auto it = names_.find(upper(name));
  if (it == names_.end()) return {};
  auto reference = parseReference(it->second.text);
  if (!reference) return it->second.text;
  // A reference stored without a sheet belongs to the sheet that was active when the name was
  // defined. The stored index counts from 0, sheetName from 1.
  if (reference->sheet.empty()) reference->sheet = sheetName(it->second.sheet + 1);
  return referenceText(*reference);
}

void Book::setDefinedName(const std::string& name, const std::string& reference) {
  bool plain = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') &&
               std::all_of(name.begin(), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
  // A name that reads as a cell address is refused, because the formula lexer tries a reference
  // before a name and would not reach this one.
  if (!plain || parseAddress(name)) throw BookError("Invalid name: " + name);
  std::string_view text = reference;
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  if (!parseReference(text)) throw BookError("Invalid reference: " + reference);
  // The upper case key makes lookups ignore case, while the spelling given is kept in the entry.
  // An existing name is replaced.
  names_[upper(name)] = {name, std::string(text), active_};
  changed();
}

void Book::deleteDefinedName(const std::string& name) {
  names_.erase(upper(name));
  changed();
}

bool Book::startEdit(std::string& editText) {
  if (!userMayEdit(row(), col())) return false;
  editText = formulaRC(row(), col());
  // The "=" has to be put back, or endEdit would pass the formula to setEntryRC as plain text.
  if (const Cell* cell = activeSheet().find(row(), col()); cell && cell->formula) editText.insert(0, "=");
  bool cancel = false;
  if (events_.startEdit) events_.startEdit(editText, cancel);
  return !cancel;
}

bool Book::endEdit(std::string text) {
  // The position is noted before the event, since the handler may move to another cell or sheet;
  // the entry still goes to the cell that was edited. The sheet shown after the event is restored
  // at the end.
  int editedSheet = sheet(), editedRow = row(), editedCol = col();
  if (!userMayEdit(editedRow, editedCol)) return false;
  bool cancel = false;
  if (events_.endEdit) events_.endEdit(text, cancel);
  if (cancel) return false;
  int shown = sheet();
  setSheet(editedSheet);
  setEntryRC(editedRow, editedCol, text);
  setSheet(shown);
  return true;
}

void Book::takeContentOf(Book&& other) {
  // Callbacks belong to whoever uses this object and not to its content. They are set aside
  // because the assignment would replace them with those of other, and are put back before notify
  // needs the observer.
  BookEvents events = std::move(events_);
  std::function<void()> observer = std::move(observer_);
  TextWidth textWidth = std::move(textWidth_);
  *this = std::move(other);
  events_ = std::move(events);
  observer_ = std::move(observer);
  textWidth_ = std::move(textWidth);
  notify();
}

void Book::recalculate() const {
  std::size_t count = sheets_.size();
  // Starts from the edited sheets. When everything is stale, or the tables do not fit the number
  // of sheets, all sheets are redone and the record of reads starts afresh.
  std::bitset<256> redo = staleSheets_;
  if (allStale_ || sheetGenerations_.size() != count) {
    redo.set();
    sheetGenerations_.assign(count, 0);
    reads_.assign(count, {});
  }
  // Adds sheets that read from a sheet to be redone, until a pass adds none. If sheet 0 reads 1
  // and 1 reads 2, an edit in 2 adds sheet 1 in the first pass and sheet 0 in the second; the
  // third finds nothing and ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t s = 0; s < count; ++s)
      if (!redo[s] && (reads_[s] & redo).any()) redo.set(s), grew = true;
  }
  allStale_ = false;
  staleSheets_.reset();
  areaSums_.clear();
  // All affected sheets get their new generation before any formula runs, because a formula can
  // reach into another of these sheets and must not find an old result accepted there. Their reads
  // are emptied too and are collected again by noteRead.
  for (std::size_t s = 0; s < count; ++s)
    if (redo[s]) sheetGenerations_[s] = ++generation_, reads_[s].reset();
  for (std::size_t s = 0; s < count; ++s) {
    if (!redo[s]) continue;
    for (const auto& [key, cell] : sheets_[s].cells)
      if (cell.formula) calculated(static_cast<int>(s), cell);
  }
}

// A result is valid while its generation equals that of its sheet, so each formula is evaluated at
// most once per recalculation, whether the loop or another formula asks first.
Value Book::calculated(int sheet, const Cell& cell) const {
  std::uint64_t generation = sheetGenerations_[static_cast<std::size_t>(sheet)];
  if (cell.generation == generation) return cell.result;
  // A cell met again during its own evaluation is part of a circle. With A1 "=B1" and B1 "=A1", A1
  // starts B1, which asks for A1 and gets the value error, and both cells end with it.
  if (cell.calculating || depth_ >= kDeepestCalculation) return Value::error(errors::value);
  cell.calculating = true;
  ++depth_;
  // Reads are credited to the sheet of the formula now running, and the outer formula's sheet is
  // restored when it ends.
  int outer = std::exchange(evaluating_, sheet);
  Value result = cell.formula->evaluate(*this, sheet);
  evaluating_ = outer;
  --depth_;
  cell.calculating = false;
  cell.generation = generation;
  return cell.result = std::move(result);
}

// A negative evaluating_ means that no formula is running, so a read from outside leaves no
// dependency.
void Book::noteRead(int sheet) const {
  if (evaluating_ >= 0) reads_[static_cast<std::size_t>(evaluating_)].set(static_cast<std::size_t>(sheet));
}

// The read is noted even if the cell does not exist, so filling it later redoes the sheets that
// looked at it. The sheet index must be valid, as it is not checked here.
Value Book::cellValue(int sheet, int row, int col) const {
  noteRead(sheet);
  const Cell* cell = sheets_[static_cast<std::size_t>(sheet)].find(row, col);
  if (!cell) return {};
  return cell->formula ? calculated(sheet, *cell) : cell->value;
}

Value Book::areaSum(const Area& a) const {
  // Noted ahead of the cache lookup, or a sheet that found the sum ready made would not be
  // recorded as depending on this area.
  noteRead(a.sheet);
  std::array<int, 5> key{a.sheet, a.firstRow, a.firstCol, a.lastRow, a.lastCol};
  if (auto it = areaSums_.find(key); it != areaSums_.end()) return it->second;
  double total = 0;
  Value sum;
  const auto& cells = sheets_[static_cast<std::size_t>(a.sheet)].cells;
  for (auto it = cells.lower_bound({a.firstRow, a.firstCol}); it != cells.end() && it->first.row <= a.lastRow;) {
    // Past the last column the search jumps to the next row. In B2:C4, reaching D2 leads to the
    // first cell at or after row 3, column 2, so wide rows are not walked to their end.
    if (it->first.col > a.lastCol) {
      it = cells.lower_bound({it->first.row + 1, a.firstCol});
      continue;
    }
    if (it->first.col >= a.firstCol && it->second.holdsData()) {
      Value v = cellValue(a.sheet, it->first.row, it->first.col);
      // The first error in row order becomes the result of the whole area. Texts and truth values
      // inside an area are passed over without one.
      if (v.isError()) {
        sum = std::move(v);
        break;
      }
      if (v.kind == Value::Kind::Number) total += v.number;
    }
    ++it;
  }
  if (!sum.isError()) sum = Value::of(total);
  return areaSums_[key] = std::move(sum);
}

int Book::sheetIndex(std::string_view name) const {
  std::string wanted = upper(name);
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (upper(sheets_[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

// An unknown name and a sheet that does not exist give different errors. The name's own sheet is
// used when its reference names none, and sheetIndex returns -1 for an unknown sheet, which fails
// the range check.
bool Book::resolveName(std::string_view name, Area& area, Value& error) const {
  auto it = names_.find(upper(name));
  auto reference = it == names_.end() ? std::nullopt : parseReference(it->second.text);
  if (!reference) {
    error = Value::error(errors::name);
    return false;
  }
  area = areaOf(*reference, reference->sheet.empty() ? it->second.sheet : sheetIndex(reference->sheet));
  if (area.sheet >= 0 && area.sheet < numSheets()) return true;
  error = Value::error(errors::reference);
  return false;
}

}  // namespace sheet

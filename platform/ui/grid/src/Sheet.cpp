/*
 * Keeps the cells, styles and line sizes of a sheet and applies each setting to the cells that
 * addressed() works out. Writes end in changed() or relaidOut(), which tell the observer or, while
 * ReDraw is off, note that it missed something. A cell holds only an index into a table of
 * distinct styles, so cells that look alike share one entry. The calls for a person's actions
 * check the cell and raise the notices through raise(); edits store first and notify afterwards,
 * while moveActiveCell asks its handler before it moves.
 */
#include "grid/Sheet.h"

#include <algorithm>
#include <optional>

#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace ui::grid {
namespace {

// These ids hold only because the constructor registers the two styles in this order, before any
// other.
constexpr std::uint32_t kDataStyle = 0;
constexpr std::uint32_t kHeaderStyle = 1;
// textAt returns a reference, so a cell outside the sheet needs a string that outlives the call.
const std::string kNoText;

std::size_t at(long index) { return static_cast<std::size_t>(index); }

std::size_t characters(std::string_view text) {
  // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx; a two-byte
  // letter such as é counts as 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The text a cell of this type keeps for `text`, or nothing when the type refuses it.
std::optional<std::string> acceptedText(const CellStyle& style, std::string_view text) {
  switch (style.type) {
    case CellTypeNumber:
    case CellTypeInteger: {
      std::string trimmed = vb::Trim(text);
      // Blank input is accepted and empties the cell, so a number can be removed again.
      if (trimmed.empty()) return trimmed;
      if (!vb::IsNumeric(trimmed)) return std::nullopt;
      if (style.type == CellTypeNumber) return trimmed;
      double value = vb::CDbl(trimmed);
      // Refuses fractions: for 2.5 Fix gives 2, which differs. A whole number is then kept as CStr
      // writes it, whereas a CellTypeNumber keeps the trimmed text as given.
      if (vb::Fix(value) != value) return std::nullopt;
      return vb::CStr(value);
    }
    case CellTypeCheckBox:
      // Empty text becomes "0", so a written check box holds either "0" or "1".
      if (text.empty() || text == "0" || equalNoCase(text, "False")) return std::string("0");
      if (text == "1" || text == "-1" || equalNoCase(text, "True")) return std::string("1");
      return std::nullopt;
    // A drop-down also ends here, so its text is not checked against its list.
    default: return std::string(text);
  }
}

// A tab ends an entry, and the last one may go without: "A\tB" and "A\tB\t" both give A and B,
// while "A\t\tB" has an empty entry in the middle.
std::vector<std::string> tabbedEntries(std::string_view entries) {
  std::vector<std::string> list;
  while (!entries.empty()) {
    std::size_t tab = entries.find('\t');
    list.emplace_back(entries.substr(0, tab));
    entries.remove_prefix(tab == std::string_view::npos ? entries.size() : tab + 1);
  }
  return list;
}

}  // namespace

// Starts with nothing but the corner cell in the header style, so index 0 exists in each container
// before MaxCols or MaxRows is called.
Sheet::Sheet() {
  CellStyle header;
  header.back = vb::vbButtonFace;
  header.fore = vb::vbButtonText;
  styleId(CellStyle{});
  styleId(header);
  cells_.resize(1, std::vector<Cell>(1, Cell{{}, kHeaderStyle}));
  columnStyles_.resize(1, kHeaderStyle);
  colLayout_.resize(1, Line{kDefaultColWidth / 2, false});
  rowLayout_.resize(1, Line{kDefaultRowHeight, false});
}

// Existing cells keep their contents when the sheet grows; columns cut off lose theirs for good.
void Sheet::MaxCols(long count) {
  maxCols_ = std::max(0L, count);
  // One more than the count, for the header column.
  std::size_t size = at(maxCols_ + 1);
  for (std::size_t r = 0; r < cells_.size(); ++r) cells_[r].resize(size, Cell{{}, r == 0 ? kHeaderStyle : kDataStyle});
  columnStyles_.resize(size, kDataStyle);
  colLayout_.resize(size, Line{kDefaultColWidth, false});
  colsFrozen_ = std::min(colsFrozen_, maxCols_);
  // With no columns left the active column is still 1, a cell that does not exist, so code using
  // it has to check, as EditMode does through editable().
  activeCol_ = std::clamp(activeCol_, 1L, std::max(1L, maxCols_));
  relaidOut();
}

void Sheet::MaxRows(long count) {
  maxRows_ = std::max(0L, count);
  std::size_t size = at(maxRows_ + 1);
  if (size > cells_.size()) {
    std::vector<Cell> fresh;
    // A new row copies the style of each column, header column included, so settings given to
    // whole columns carry on into rows added later.
    for (std::uint32_t style : columnStyles_) fresh.push_back(Cell{{}, style});
    cells_.resize(size, fresh);
  } else {
    cells_.resize(size);
  }
  rowLayout_.resize(size, Line{kDefaultRowHeight, false});
  activeRow_ = std::clamp(activeRow_, 1L, std::max(1L, maxRows_));
  relaidOut();
}

CellRange Sheet::lines(long from, long to, long max, bool block) const {
  if (from == -1 || (block && to == -1)) return {1, 0, max, 0};
  long first = block ? std::min(from, to) : from;
  long last = block ? std::max(from, to) : from;
  return {std::max(first, 0L), 0, std::min(last, max), 0};
}

CellRange Sheet::addressed() const {
  CellRange cols = lines(col_, col2_, maxCols_, blockMode_);
  CellRange rows = lines(row_, row2_, maxRows_, blockMode_);
  return {cols.col1, rows.col1, cols.col2, rows.col2};
}

bool Sheet::contains(long col, long row) const { return col >= 0 && row >= 0 && col <= maxCols_ && row <= maxRows_; }

Sheet::Cell* Sheet::cell(long col, long row) { return contains(col, row) ? &cells_[at(row)][at(col)] : nullptr; }

const Sheet::Cell* Sheet::cell(long col, long row) const {
  return contains(col, row) ? &cells_[at(row)][at(col)] : nullptr;
}

const std::string& Sheet::textAt(long col, long row) const {
  const Cell* found = cell(col, row);
  return found ? found->text : kNoText;
}

// The reference points into styles_, which can move when a new style is registered, so it must not
// be held across a restyle.
const CellStyle& Sheet::styleAt(long col, long row) const {
  const Cell* found = cell(col, row);
  return styles_[found ? found->style : kDataStyle];
}

// A block answers with the style of its top left cell.
const CellStyle& Sheet::style() const {
  CellRange range = addressed();
  return styleAt(range.col1, range.row1);
}

bool Sheet::editable(long col, long row) const {
  return col > 0 && row > 0 && contains(col, row) && !styleAt(col, row).lock;
}

// The id is the position the style will take in styles_, so the map and the vector have to grow
// together; a style already known returns its old id and adds nothing.
std::uint32_t Sheet::styleId(const CellStyle& style) {
  auto [found, added] = styleIds_.try_emplace(style, static_cast<std::uint32_t>(styles_.size()));
  if (added) styles_.push_back(style);
  return found->second;
}

// Makes no bounds check of its own: the range has to come from addressed(), which clips it. An
// empty range visits nothing.
void Sheet::forEachCell(const CellRange& range, const std::function<void(Cell&)>& visit) {
  for (long r = range.row1; r <= range.row2; ++r)
    for (long c = range.col1; c <= range.col2; ++c) visit(cells_[at(r)][at(c)]);
}

// Remembers the new id for each old one, so the change runs once per distinct style and not per
// cell: a thousand cells of one style cost one call.
void Sheet::restyle(const std::function<void(CellStyle&)>& change) {
  std::map<std::uint32_t, std::uint32_t> changedIds;
  auto changedId = [&](std::uint32_t id) {
    auto [found, added] = changedIds.try_emplace(id, id);
    if (added) {
      // Works on a copy, since the entry is shared with cells outside the range and styleId may
      // move the table.
      CellStyle style = styles_[id];
      change(style);
      found->second = styleId(style);
    }
    return found->second;
  };
  CellRange range = addressed();
  forEachCell(range, [&](Cell& target) { target.style = changedId(target.style); });
  // Only a setting that addresses whole columns is kept for future rows; one for single cells is
  // not.
  bool wholeColumns = row_ == -1 || (blockMode_ && row2_ == -1);
  if (wholeColumns && !range.empty())
    for (long c = range.col1; c <= range.col2; ++c) columnStyles_[at(c)] = changedId(columnStyles_[at(c)]);
  changed(range);
}

std::string Sheet::Text() const {
  CellRange range = addressed();
  return textAt(range.col1, range.row1);
}

void Sheet::Text(std::string_view text) {
  CellRange range = addressed();
  forEachCell(range, [&](Cell& target) {
    // Each cell judges the text by its own type, so one write to a mixed block may change some
    // cells and leave others as they were.
    if (auto accepted = acceptedText(styles_[target.style], text)) target.text = std::move(*accepted);
  });
  changed(range);
}

std::string Sheet::Value() const {
  const CellStyle& cellStyle = style();
  std::string text = Text();
  if (cellStyle.type != CellTypeComboBox) return text;
  // The comparison minds case, and with duplicate entries the first index wins.
  auto found = std::find(cellStyle.comboList.begin(), cellStyle.comboList.end(), text);
  return found == cellStyle.comboList.end() ? std::string() : std::to_string(found - cellStyle.comboList.begin());
}

// The first addressed cell decides how the value is read, but the resulting text goes to the whole
// block. For a drop-down with two entries "1" writes the second, "2" is out of range and empties
// the cells, and text that is not a number is written as it stands.
void Sheet::Value(std::string_view value) {
  const CellStyle& cellStyle = style();
  if (cellStyle.type != CellTypeComboBox || !vb::IsNumeric(value)) return Text(value);
  double index = vb::CDbl(value);
  bool listed = index >= 0 && index < static_cast<double>(cellStyle.comboList.size());
  Text(listed ? cellStyle.comboList[static_cast<std::size_t>(index)] : std::string());
}

void Sheet::CellType(grid::CellType type) {
  // Only the style changes; text already in the cells is not converted or checked against the new
  // type.
  restyle([&](CellStyle& s) { s.type = type; });
}

void Sheet::TypeMaxEditLen(int length) {
  // A negative length becomes 0, which means no limit.
  restyle([&](CellStyle& s) { s.maxEditLen = std::max(0, length); });
}

std::string Sheet::TypeComboBoxList() const {
  std::string entries;
  for (const std::string& entry : style().comboList) entries += entry + '\t';
  return entries;
}

void Sheet::TypeComboBoxList(std::string_view entries) {
  // Split once here, because the change below may run for several styles.
  std::vector<std::string> list = tabbedEntries(entries);
  restyle([&](CellStyle& s) { s.comboList = list; });
}

void Sheet::TypeButtonText(std::string_view text) {
  restyle([&](CellStyle& s) { s.buttonText = text; });
}

void Sheet::TypeButtonPicture(std::string_view path) {
  restyle([&](CellStyle& s) { s.buttonPicture = path; });
}

void Sheet::TypeButtonColor(vb::Colour colour) {
  restyle([&](CellStyle& s) { s.buttonColour = colour; });
}

void Sheet::Lock(bool lock) {
  restyle([&](CellStyle& s) { s.lock = lock; });
}

void Sheet::BackColor(vb::Colour colour) {
  restyle([&](CellStyle& s) { s.back = colour; });
}

void Sheet::ForeColor(vb::Colour colour) {
  restyle([&](CellStyle& s) { s.fore = colour; });
}

void Sheet::Action(int action) {
  CellRange range = addressed();
  switch (action) {
    case ActionActiveCell:
      // A header, -1 or a cell outside the sheet leaves the active cell where it is. Unlike
      // moveActiveCell, this raises no leaveCell and cannot be cancelled.
      if (!contains(col_, row_) || col_ < 1 || row_ < 1) return;
      activeCol_ = col_;
      activeRow_ = row_;
      if (observer_) observer_->activeCellChanged();
      return;
    case ActionGotoCell:
      if (observer_) observer_->scrollTo(col_, row_, position_);
      return;
    // Clears the text only; types, colours, locks and borders stay.
    case ActionClear: forEachCell(range, [&](Cell& target) { target.text.clear(); }); return changed(range);
    case ActionPrint:
      if (observer_) observer_->print();
      return;
    case ActionSetBorder: {
      Border border = pendingBorder_;
      // The blank style takes the whole border away, sides and colour too. The pending settings
      // themselves stay as they are for the next action.
      if (border.style == BorderStyleBlank) border = Border{};
      return restyle([&](CellStyle& s) { s.border = border; });
    }
    default: return;
  }
}

double Sheet::ColWidth(long col) const {
  // -1 reads column 1 as the sample for all data columns; without one, the default width is
  // returned.
  long index = col == -1 ? 1 : col;
  return index >= 0 && index <= maxCols_ ? colLayout_[at(index)].size : kDefaultColWidth;
}

void Sheet::ColWidth(long col, double width) {
  // Goes by its argument alone, so the addressed block plays no part. -1 sets all data columns and
  // leaves the header column's width.
  CellRange range = lines(col, col, maxCols_, false);
  setLines(colLayout_, range.col1, range.col2, [&](Line& line) { line.size = std::max(0.0, width); });
}

double Sheet::MaxTextColWidth(long col) const {
  if (col < 0 || col > maxCols_) return 0;
  std::size_t longest = 0;
  // Includes the header in row 0, and counts characters, the unit of ColWidth.
  for (const auto& row : cells_) longest = std::max(longest, characters(row[at(col)].text));
  return static_cast<double>(longest);
}

double Sheet::RowHeight(long row) const {
  long index = row == -1 ? 1 : row;
  return index >= 0 && index <= maxRows_ ? rowLayout_[at(index)].size : kDefaultRowHeight;
}

void Sheet::RowHeight(long row, double height) {
  CellRange range = lines(row, row, maxRows_, false);
  setLines(rowLayout_, range.col1, range.col2, [&](Line& line) { line.size = std::max(0.0, height); });
}

bool Sheet::ColHidden() const {
  CellRange range = addressed();
  // An address past the last column leaves col1 beyond it, where colHidden would throw; the check
  // comes first and answers false.
  return range.col1 <= maxCols_ && colHidden(range.col1);
}

void Sheet::ColHidden(bool hidden) {
  CellRange range = addressed();
  setLines(colLayout_, range.col1, range.col2, [&](Line& line) { line.hidden = hidden; });
}

bool Sheet::RowHidden() const {
  CellRange range = addressed();
  return range.row1 <= maxRows_ && rowHidden(range.row1);
}

void Sheet::RowHidden(bool hidden) {
  CellRange range = addressed();
  setLines(rowLayout_, range.row1, range.row2, [&](Line& line) { line.hidden = hidden; });
}

void Sheet::setLines(std::vector<Line>& lines, long first, long last, const std::function<void(Line&)>& change) {
  for (long i = first; i <= last; ++i) change(lines[at(i)]);
  // One layout notice covers the whole range, however many lines changed.
  relaidOut();
}

void Sheet::ColsFrozen(long count) {
  colsFrozen_ = std::clamp(count, 0L, maxCols_);
  relaidOut();
}

void Sheet::ReDraw(bool on) {
  redraw_ = on;
  // All that was missed is made up for by a single layoutChanged, even if only cell contents
  // changed. Nothing is sent when nothing was missed.
  if (on && std::exchange(missedRedraw_, false)) relaidOut();
}

void Sheet::EditMode(bool on) {
  // A locked, header or nonexistent active cell keeps edit mode off. The observer is told in
  // either case, so a caller has to read EditMode() to learn the outcome.
  editMode_ = on && editable(activeCol_, activeRow_);
  if (observer_) observer_->editModeChanged();
}

void Sheet::changed(const CellRange& range) {
  // Without an observer nothing is noted as missed either.
  if (!observer_ || range.empty()) return;
  if (!redraw_)
    missedRedraw_ = true;
  else
    observer_->cellsChanged(range);
}

void Sheet::relaidOut() {
  if (!observer_) return;
  if (!redraw_)
    missedRedraw_ = true;
  else
    observer_->layoutChanged();
}

// What a handler throws ends in runGuarded, so the calling method carries on and still returns its
// result.
void Sheet::raise(const std::function<void()>& notice) { runGuarded(notice); }

bool Sheet::typeText(long col, long row, std::string_view text) {
  if (!editable(col, row)) return false;
  const CellStyle& cellStyle = styleAt(col, row);
  // The length is checked on the text as typed, before any trimming, and in characters rather than
  // bytes.
  if (cellStyle.maxEditLen > 0 && characters(text) > static_cast<std::size_t>(cellStyle.maxEditLen)) return false;
  std::optional<std::string> accepted = acceptedText(cellStyle, text);
  if (!accepted) return false;
  Cell& target = *cell(col, row);
  // Unchanged text counts as success but raises no change notice.
  if (target.text == *accepted) return true;
  target.text = std::move(*accepted);
  changed({col, row, col, row});
  if (notices.change) raise([&] { notices.change(col, row); });
  return true;
}

bool Sheet::clickButton(long col, long row) {
  if (!contains(col, row)) return false;
  const CellStyle& cellStyle = styleAt(col, row);
  int value = 1;
  if (cellStyle.type == CellTypeCheckBox) {
    if (!editable(col, row)) return false;
    Cell& target = *cell(col, row);
    // Anything but "1", an empty cell included, flips to 1.
    value = target.text == "1" ? 0 : 1;
    target.text = std::to_string(value);
    changed({col, row, col, row});
  } else if (cellStyle.type != CellTypeButton || cellStyle.lock) {
    return false;
  }
  // The handlers may restyle cells, which moves the styles.
  const bool checkBox = cellStyle.type == CellTypeCheckBox;
  if (notices.buttonClicked) raise([&] { notices.buttonClicked(col, row, value); });
  if (checkBox && notices.change) raise([&] { notices.change(col, row); });
  return true;
}

bool Sheet::pickEntry(long col, long row, int index) {
  if (!editable(col, row)) return false;
  const CellStyle& cellStyle = styleAt(col, row);
  if (cellStyle.type != CellTypeComboBox || index < 0 || at(index) >= cellStyle.comboList.size()) return false;
  Cell& target = *cell(col, row);
  // Decided before the cell is written, as both notices depend on it. Picking the entry already
  // shown still raises comboCloseUp, with false, but no change.
  bool differs = target.text != cellStyle.comboList[at(index)];
  if (differs) {
    target.text = cellStyle.comboList[at(index)];
    changed({col, row, col, row});
  }
  if (notices.comboCloseUp) raise([&] { notices.comboCloseUp(col, row, differs); });
  if (differs && notices.change) raise([&] { notices.change(col, row); });
  return true;
}

bool Sheet::moveActiveCell(long col, long row) {
  if (col < 1 || row < 1 || !contains(col, row)) return false;
  // Staying on the same cell succeeds without asking the handler.
  if (col == activeCol_ && row == activeRow_) return true;
  bool cancel = false;
  // Runs while the old cell is still active, so the handler gets both positions and can refuse by
  // setting cancel.
  if (notices.leaveCell) raise([&] { notices.leaveCell(activeCol_, activeRow_, col, row, cancel); });
  if (cancel) return false;
  activeCol_ = col;
  activeRow_ = row;
  // The move ends any editing, which belonged to the cell just left.
  editMode_ = false;
  if (observer_) observer_->activeCellChanged();
  return true;
}

void Sheet::clickCell(long col, long row) {
  if (notices.click) raise([&] { notices.click(col, row); });
}

void Sheet::doubleClickCell(long col, long row) {
  if (notices.dblClick) raise([&] { notices.dblClick(col, row); });
}

void Sheet::rightClickCell(long col, long row, int x, int y) {
  if (notices.rightClick) raise([&] { notices.rightClick(0, col, row, x, y); });
}

// The handler gets references to these parameters, so the code it leaves is what returns. A change
// to shift is not passed back, and without a handler the key comes back unchanged.
int Sheet::keyDown(int keyCode, int shift) {
  if (notices.keyDown) raise([&] { notices.keyDown(keyCode, shift); });
  return keyCode;
}

int Sheet::keyPress(int keyAscii) {
  if (notices.keyPress) raise([&] { notices.keyPress(keyAscii); });
  return keyAscii;
}

int Sheet::keyUp(int keyCode, int shift) {
  if (notices.keyUp) raise([&] { notices.keyUp(keyCode, shift); });
  return keyCode;
}

}  // namespace ui::grid

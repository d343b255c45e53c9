/*
 * Keeps a block of cells as a 1-based top left cell plus a height and a width, and turns it into
 * A1 text and back. The row, height and width setters test a new value against the stored partner
 * field, so moving and enlarging a block near the limits depends on the order of the calls. Text
 * is made by format and read by parseReference, which yields a whole range or nothing.
 */
#include "SSRangeImpl.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

spectrel::ClassRegistration<TSSRangeImpl> registration(CLSID_SSRange, spectrel::ClassKind::Plain);

constexpr std::int64_t kMaxRows = 16384;
constexpr std::int64_t kMaxColumns = 256;
// Limits the first row when text is made. The setters use the smaller kMaxRows, so offset can name
// row 20000 although setRow refuses it.
constexpr std::int64_t kMaxFormattedRow = 32767;

// The fields are 64-bit so that sums of two LONG values cannot overflow.
struct Block {
  std::int64_t row, col, height, width;
};

// A = 1, ..., Z = 26, AA = 27, ..., IV = 256.
std::string columnLetters(std::int64_t col) {
  std::string letters;
  // The letters have no zero digit, so 1 is taken off before both the remainder and the division.
  // For 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front of it: AB.
  for (; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
  return letters;
}

std::string cell(std::int64_t row, std::int64_t col, bool rowAbs, bool colAbs) {
  return (colAbs ? "$" : "") + columnLetters(col) + (rowAbs ? "$" : "") + std::to_string(row);
}

// Bad numbers give the text #VALUE instead of an error; offset relies on this, since it passes its
// sums on untested.
std::string format(const Block& b, bool rowAbs, bool colAbs) {
  if (b.row < 1 || b.col < 1 || b.height < 1 || b.width < 1 || b.row > kMaxFormattedRow || b.col > kMaxColumns)
    return "#VALUE";
  std::string text = cell(b.row, b.col, rowAbs, colAbs);
  // Row 3, column 2, height 2 and width 3 give B3:D4; a block of one cell stays B3, without a
  // colon.
  if (b.height > 1 || b.width > 1) text += ":" + cell(b.row + b.height - 1, b.col + b.width - 1, rowAbs, colAbs);
  return text;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Clearing bit 0x20 turns lower case into upper case: 'b' is 98, becomes 66, and gives 2. The
// result has meaning for letters only.
int letterValue(char c) { return (c & ~0x20) - 64; }

struct Cell {
  std::int64_t row, col;
};

// "$B$3", "b12", "AB7": an optional $, one or two letters, an optional $, one or more digits.
std::optional<Cell> parseCell(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && token[i] == '$') ++i;
  std::size_t letters = 0;
  while (i + letters < token.size() && isLetter(token[i + letters])) ++letters;
  if (letters < 1 || letters > 2) return std::nullopt;
  std::int64_t col = letterValue(token[i]);
  // For AB this is 1 * 26 + 2 = 28, the inverse of columnLetters.
  if (letters == 2) col = col * 26 + letterValue(token[i + 1]);
  i += letters;
  if (i < token.size() && token[i] == '$') ++i;
  if (i == token.size()) return std::nullopt;
  std::int64_t row = 0;
  for (; i < token.size(); ++i) {
    if (!isDigit(token[i])) return std::nullopt;
    row = row * 10 + (token[i] - '0');
    // Tested after each digit, so a long run of digits is refused before the 64-bit value can
    // overflow, and an accepted row fits a LONG.
    if (row > INT32_MAX) return std::nullopt;
  }
  return Cell{row, col};
}

// The cell tokens between runs of ':'.
std::vector<std::string_view> cellTokens(std::string_view text) {
  // Empty pieces are dropped, so "A1::B2" gives two tokens and "A1:" gives one. The tokens are
  // views into text and must not outlive it.
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

struct Reference {
  std::string worksheet;
  Block block;
};

std::optional<Reference> parseReference(std::string_view text) {
  Reference ref;
  // The last '!' splits the text, so a worksheet name may contain one itself. A '!' in first place
  // is not split off, and parseCell then refuses it.
  std::size_t bang = text.rfind('!');
  if (bang != std::string_view::npos && bang > 0) {
    ref.worksheet = text.substr(0, bang);
    text.remove_prefix(bang + 1);
  }
  // cellTokens would silently drop a leading colon, so it has to be refused here.
  if (!text.empty() && text.front() == ':') return std::nullopt;
  auto tokens = cellTokens(text);
  if (tokens.empty() || tokens.size() > 2) return std::nullopt;
  // With a single token, front and back are the same cell, which gives a height and width of 1.
  auto first = parseCell(tokens.front());
  auto last = parseCell(tokens.back());
  if (!first || !last || last->row < first->row || last->col < first->col) return std::nullopt;
  ref.block = {first->row, first->col, last->row - first->row + 1, last->col - first->col + 1};
  return ref;
}

}  // namespace

LONG TSSRangeImpl::row() { return m_Row; }
void TSSRangeImpl::setRow(LONG newVal) {
  // The sum is taken in 64 bits so that it cannot wrap. With height 5, row 16380 ends at 16384 and
  // passes, while 16381 is refused.
  if (newVal < 1 || std::int64_t{newVal} + m_Height - 1 > kMaxRows)
    com::fail("SSRange row must be 1 or more and range must not exceed 16,384 rows");
  m_Row = newVal;
}

LONG TSSRangeImpl::col() { return m_Col; }
void TSSRangeImpl::setCol(LONG newVal) {
  if (newVal < 1 || newVal > kMaxColumns) com::fail("SSRange columns must be between 1 and 256");
  m_Col = newVal;
}

LONG TSSRangeImpl::height() { return m_Height; }
void TSSRangeImpl::setHeight(LONG newVal) {
  if (newVal < 1 || std::int64_t{m_Row} + newVal - 1 > kMaxRows)
    com::fail("SSRange height must be 1 or more and range must not exceed 16,384 rows");
  m_Height = newVal;
}

LONG TSSRangeImpl::width() { return m_Width; }
void TSSRangeImpl::setWidth(LONG newVal) {
  // From column 250 the widest block is 7, since 250 + 7 - 1 = 256.
  if (newVal < 1 || std::int64_t{m_Col} + newVal - 1 > kMaxColumns)
    com::fail("SSRange width must be 1 or more and range must not exceed 256 columns");
  m_Width = newVal;
}

com::Bstr TSSRangeImpl::worksheetRef() { return m_WorksheetRef; }
void TSSRangeImpl::setWorksheetRef(std::string_view newVal) { m_WorksheetRef = newVal; }

// One flag sets the $ marks of both row and column. With worksheet Data, the block B3:D4 gives
// Data!$B$3:$D$4; an empty name leaves out the '!' too.
com::Bstr TSSRangeImpl::reference(bool absolute) {
  std::string text = format({m_Row, m_Col, m_Height, m_Width}, absolute, absolute);
  if (!m_WorksheetRef.empty()) text = m_WorksheetRef + "!" + text;
  return text;
}

com::Bstr TSSRangeImpl::relReference() { return reference(false); }
com::Bstr TSSRangeImpl::absReference() { return reference(true); }

// Parsing is finished before the first field is stored, so refused text leaves the old range as it
// was. The $ marks are optional, and text without a worksheet part clears the stored name.
void TSSRangeImpl::setAbsReference(std::string_view newVal) {
  auto ref = parseReference(newVal);
  if (!ref) com::fail("SSRange attempt to set to invalid reference");
  m_Row = static_cast<LONG>(ref->block.row);
  m_Col = static_cast<LONG>(ref->block.col);
  m_Height = static_cast<LONG>(ref->block.height);
  m_Width = static_cast<LONG>(ref->block.width);
  m_WorksheetRef = std::move(ref->worksheet);
}

// Works on its arguments alone: the stored range and worksheet name play no part. Row 5 with
// offset -5 gives row 0 and so #VALUE.
com::Bstr TSSRangeImpl::offset(LONG Row, LONG Col, LONG Rowoffset, LONG Coloffset, LONG Height, LONG Width, bool RowAbs,
                               bool ColAbs) {
  Block block{std::int64_t{Row} + Rowoffset, std::int64_t{Col} + Coloffset, Height, Width};
  return format(block, RowAbs, ColAbs);
}

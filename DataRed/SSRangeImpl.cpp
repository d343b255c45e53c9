/*
 * Describes a block of spreadsheet cells by start row, start column, height and width, and
 * converts it to A1 text and back. The row, height and width setters test the new value together
 * with the stored start or extent, so the order of calls matters: a tall block may have to be
 * shortened before it can move down. reference() builds text from the stored fields,
 * put_AbsReference() replaces them all from parsed text, and Offset() formats a block made from
 * its arguments alone.
 */
#include "SSRangeImpl.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Accessors.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TSSRangeImpl> registration(CLSID_SSRange, spectrel::ClassKind::Plain);

constexpr std::int64_t kMaxRows = 16384;
constexpr std::int64_t kMaxColumns = 256;
constexpr std::int64_t kMaxFormattedRow = 32767;

// The 64-bit fields keep sums such as row + height - 1 from overflowing when the inputs are large
// LONG values.
struct Block {
  std::int64_t row, col, height, width;
};

// Refusals of this class carry no interface identity.
HRESULT refuse(const char* message) {
  return com::reportError(DISP_E_EXCEPTION, message, GUID_NULL, spectrel::progIdOf(CLSID_SSRange));
}

// A = 1, ..., Z = 26, AA = 27, ..., IV = 256.
std::string columnLetters(std::int64_t col) {
  // The letters form a base-26 number without a zero digit, so 1 is subtracted before each
  // remainder and division. For 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front of it:
  // AB.
  std::string letters;
  for (; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
  return letters;
}

std::string cell(std::int64_t row, std::int64_t col, bool rowAbs, bool colAbs) {
  return (colAbs ? "$" : "") + columnLetters(col) + (rowAbs ? "$" : "") + std::to_string(row);
}

// A refused block yields the text "#VALUE", not an error code. Row 3, column 2, height 2, width 3
// with both flags set gives $B$3:$D$4; a single cell has no colon part.
std::string format(const Block& b, bool rowAbs, bool colAbs) {
  if (b.row < 1 || b.col < 1 || b.height < 1 || b.width < 1 || b.row > kMaxFormattedRow || b.col > kMaxColumns)
    return "#VALUE";
  std::string text = cell(b.row, b.col, rowAbs, colAbs);
  if (b.height > 1 || b.width > 1)
    text += ":" + cell(b.row + b.height - 1, b.col + b.width - 1, rowAbs, colAbs);
  return text;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Clearing bit 0x20 turns lower case into upper case, and 'A' is 65, so both a and A give 1. The
// argument must be a letter.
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
  // AB gives 1 * 26 + 2 = 28, the inverse of columnLetters().
  if (letters == 2) col = col * 26 + letterValue(token[i + 1]);
  i += letters;
  if (i < token.size() && token[i] == '$') ++i;
  // Without this test, letters with no digits after them would come out as row 0.
  if (i == token.size()) return std::nullopt;
  std::int64_t row = 0;
  for (; i < token.size(); ++i) {
    if (!isDigit(token[i])) return std::nullopt;
    row = row * 10 + (token[i] - '0');
    // Testing after each digit keeps the 64-bit row from overflowing however long the digit string
    // is, and the result fits a LONG.
    if (row > INT32_MAX) return std::nullopt;
  }
  return Cell{row, col};
}

// The cell tokens between runs of ':'.
std::vector<std::string_view> cellTokens(std::string_view text) {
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
  // The last '!' separates the sheet from the cells, so a sheet name may contain one itself. A '!'
  // in first place is not split off; it stays in the text, and parseCell() then refuses it.
  std::size_t bang = text.rfind('!');
  if (bang != std::string_view::npos && bang > 0) {
    ref.worksheet = text.substr(0, bang);
    text.remove_prefix(bang + 1);
  }
  // cellTokens() drops empty pieces, so without this test ":B2" would pass as B2.
  if (!text.empty() && text.front() == ':') return std::nullopt;
  auto tokens = cellTokens(text);
  if (tokens.empty() || tokens.size() > 2) return std::nullopt;
  auto first = parseCell(tokens.front());
  // With a single token, front and back are the same cell, which gives a height and width of 1.
  auto last = parseCell(tokens.back());
  // The corners must run from top left to bottom right: "B3:A1" is refused, not swapped.
  if (!first || !last || last->row < first->row || last->col < first->col) return std::nullopt;
  // B3:D4 gives row 3, column 2, height 4 - 3 + 1 = 2 and width 4 - 2 + 1 = 3.
  ref.block = {first->row, first->col, last->row - first->row + 1, last->col - first->col + 1};
  return ref;
}

}  // namespace

template <class Body>
HRESULT TSSRangeImpl::guarded(Body&& body) {
  return spectrel::guarded(IID_ISSRange, CLSID_SSRange, std::forward<Body>(body));
}

HRESULT TSSRangeImpl::get_Row(LONG* pVal) { return spectrel::getValue(pVal, m_Row, E_POINTER); }
HRESULT TSSRangeImpl::put_Row(LONG newVal) {
  // Widening before the addition keeps a value near the LONG maximum from overflowing. With a
  // height of 10 the highest accepted row is 16375.
  if (newVal < 1 || std::int64_t{newVal} + m_Height - 1 > kMaxRows)
    return refuse("SSRange row must be 1 or more and range must not exceed 16,384 rows");
  m_Row = newVal;
  return S_OK;
}

HRESULT TSSRangeImpl::get_Col(LONG* pVal) { return spectrel::getValue(pVal, m_Col, E_POINTER); }
HRESULT TSSRangeImpl::put_Col(LONG newVal) {
  if (newVal < 1 || newVal > kMaxColumns) return refuse("SSRange columns must be between 1 and 256");
  m_Col = newVal;
  return S_OK;
}

HRESULT TSSRangeImpl::get_Height(LONG* pVal) { return spectrel::getValue(pVal, m_Height, E_POINTER); }
HRESULT TSSRangeImpl::put_Height(LONG newVal) {
  if (newVal < 1 || std::int64_t{m_Row} + newVal - 1 > kMaxRows)
    return refuse("SSRange height must be 1 or more and range must not exceed 16,384 rows");
  m_Height = newVal;
  return S_OK;
}

HRESULT TSSRangeImpl::get_Width(LONG* pVal) { return spectrel::getValue(pVal, m_Width, E_POINTER); }
HRESULT TSSRangeImpl::put_Width(LONG newVal) {
  // From column 250 the widest accepted block is 7 columns, ending at 256.
  if (newVal < 1 || std::int64_t{m_Col} + newVal - 1 > kMaxColumns)
    return refuse("SSRange width must be 1 or more and range must not exceed 256 columns");
  m_Width = newVal;
  return S_OK;
}

HRESULT TSSRangeImpl::get_WorksheetRef(BSTR* pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = com::Bstr(m_WorksheetRef).Detach();
    return S_OK;
  });
}
HRESULT TSSRangeImpl::put_WorksheetRef(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    m_WorksheetRef = com::view(newVal);
    return S_OK;
  });
}

HRESULT TSSRangeImpl::reference(bool absolute, BSTR* pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    std::string text = format({m_Row, m_Col, m_Height, m_Width}, absolute, absolute);
    if (!m_WorksheetRef.empty()) text = m_WorksheetRef + "!" + text;
    *pVal = com::Bstr(text).Detach();
    return S_OK;
  });
}

HRESULT TSSRangeImpl::get_RelReference(BSTR* pVal) { return reference(false, pVal); }
HRESULT TSSRangeImpl::get_AbsReference(BSTR* pVal) { return reference(true, pVal); }

HRESULT TSSRangeImpl::put_AbsReference(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    // The text is parsed completely before a field changes, so a refused reference leaves the
    // range as it was. Text without a sheet name clears the stored one.
    auto ref = parseReference(com::view(newVal));
    if (!ref) return refuse("SSRange attempt to set to invalid reference");
    m_Row = static_cast<LONG>(ref->block.row);
    m_Col = static_cast<LONG>(ref->block.col);
    m_Height = static_cast<LONG>(ref->block.height);
    m_Width = static_cast<LONG>(ref->block.width);
    m_WorksheetRef = std::move(ref->worksheet);
    return S_OK;
  });
}

HRESULT TSSRangeImpl::Offset(LONG Row, LONG Col, LONG Rowoffset, LONG Coloffset, LONG Height, LONG Width,
                             VARIANT_BOOL RowAbs, VARIANT_BOOL ColAbs, BSTR* pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // Row 5 with a row offset of -5 gives row 0, so the caller receives "#VALUE" together with
    // S_OK.
    Block block{std::int64_t{Row} + Rowoffset, std::int64_t{Col} + Coloffset, Height, Width};
    *pVal = com::Bstr(format(block, RowAbs != VARIANT_FALSE, ColAbs != VARIANT_FALSE)).Detach();
    return S_OK;
  });
}

/*
 * Turns cell references into text and back, such as 'My Data'!$A$1:B7. Parsing takes off an
 * optional sheet name, splits the rest at the colon and reads each half as one address; any
 * malformed part makes the whole result nullopt. Writing quotes a sheet name by the same test the
 * parser applies to unquoted ones, so both directions must keep sharing it.
 */
#include "sheet/Reference.h"

#include <cctype>

namespace sheet {
namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool isPlainSheetName(std::string_view name) {
  // A name that reads as an address, such as A1, counts as not plain and so needs quotes.
  if (name.empty() || isDigit(name[0]) || parseAddress(name)) return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.') return false;
  return true;
}

// The sheet name before "!", quoted or plain; the rest is left in text.
std::optional<std::string> takeSheetName(std::string_view& text) {
  if (!text.empty() && text[0] == '\'') {
    std::string name;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] != '\'') {
        name += text[i];
        continue;
      }
      // A doubled quote stands for one quote in the name: 'It''s'!A1 names the sheet It's.
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        name += '\'';
        ++i;
        continue;
      }
      // A single quote ends the name, which must not be empty and must be followed directly by
      // "!".
      if (i + 1 >= text.size() || text[i + 1] != '!' || name.empty()) return std::nullopt;
      text.remove_prefix(i + 2);
      return name;
    }
    return std::nullopt;
  }
  std::size_t bang = text.find('!');
  // An empty name means that no sheet was given, while nullopt means a malformed one.
  if (bang == std::string_view::npos) return std::string();
  std::string name(text.substr(0, bang));
  if (!isPlainSheetName(name)) return std::nullopt;
  text.remove_prefix(bang + 1);
  return name;
}

}  // namespace

std::string columnLetters(int col) {
  std::string letters;
  // There is no zero digit, hence the col - 1: 28 gives B, then (28 - 1) / 26 = 1 gives A, so AB.
  for (; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
  return letters;
}

std::string addressText(const CellAddress& address) {
  std::string text = address.absoluteCol ? "$" : "";
  text += columnLetters(address.col);
  if (address.absoluteRow) text += '$';
  return text += std::to_string(address.row);
}

std::string quotedSheetName(std::string_view name) {
  if (isPlainSheetName(name)) return std::string(name);
  std::string text = "'";
  for (char c : name) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text += '\'';
}

std::string referenceText(const Reference& reference) {
  std::string text = reference.sheet.empty() ? "" : quotedSheetName(reference.sheet) + "!";
  text += addressText(reference.first);
  if (reference.isRange) text += ":" + addressText(reference.last);
  return text;
}

std::optional<CellAddress> parseAddress(std::string_view text) {
  CellAddress address;
  std::size_t i = 0;
  address.absoluteCol = i < text.size() && text[i] == '$';
  i += address.absoluteCol;
  std::size_t letters = i;
  int col = 0;
  // Three letters at most keep col small; a fourth stops the loop and fails the digit check below.
  for (; i < text.size() && isLetter(text[i]) && i - letters < 3; ++i)
    col = col * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
  if (i == letters || col > kLastColumn) return std::nullopt;
  address.absoluteRow = i < text.size() && text[i] == '$';
  i += address.absoluteRow;
  std::size_t digits = i;
  long row = 0;
  // Stopping once row exceeds kLastRow keeps a long run of digits from overflowing.
  for (; i < text.size() && isDigit(text[i]) && row <= kLastRow; ++i) row = row * 10 + (text[i] - '0');
  if (i == digits || i != text.size() || row < 1 || row > kLastRow) return std::nullopt;
  address.col = col;
  address.row = static_cast<int>(row);
  return address;
}

std::optional<Reference> parseReference(std::string_view text) {
  Reference reference;
  auto sheet = takeSheetName(text);
  if (!sheet) return std::nullopt;
  reference.sheet = *sheet;
  std::size_t colon = text.find(':');
  // Without a colon, substr(0, npos) is the whole text.
  auto first = parseAddress(text.substr(0, colon));
  if (!first) return std::nullopt;
  // A single cell has last equal to first; a range keeps its corners as written, so B2:A1 is not
  // reordered.
  reference.first = reference.last = *first;
  if (colon == std::string_view::npos) return reference;
  auto last = parseAddress(text.substr(colon + 1));
  if (!last) return std::nullopt;
  reference.last = *last;
  reference.isRange = true;
  return reference;
}

}  // namespace sheet

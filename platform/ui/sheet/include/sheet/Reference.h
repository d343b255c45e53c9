#pragma once
// A1 references: 1-based rows and columns, "$" for absolute parts, sheet names quoted
// where they need it ('My Sheet'!$D$3).
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

constexpr int kLastColumn = 16384;
constexpr int kLastRow = 1048576;

struct CellAddress {
  int row = 1;
  int col = 1;
  bool absoluteRow = false;
  bool absoluteCol = false;
  bool operator==(const CellAddress&) const = default;
};

struct Reference {
  std::string sheet;  // empty: the sheet of the formula or name
  CellAddress first;
  CellAddress last;  // equal to first for one cell
  bool isRange = false;
  bool operator==(const Reference&) const = default;
};

// 1 -> "A", 27 -> "AA".
std::string columnLetters(int col);
std::string addressText(const CellAddress& address);
std::string quotedSheetName(std::string_view name);
std::string referenceText(const Reference& reference);

// "B7", "$H$1:$H$20", "'My Sheet'!$D$3"; nothing when the whole text is no reference.
std::optional<Reference> parseReference(std::string_view text);
// "B7" or "$B$7" only.
std::optional<CellAddress> parseAddress(std::string_view text);

}  // namespace sheet

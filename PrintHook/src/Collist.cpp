/*
 * Keeps an ordered list of columns together with a reading position that NextColumn moves along.
 * SetPosition inserts, moves and removes entries.
 */
#include "layoutor/Collist.h"

#include <algorithm>
#include <stdexcept>

namespace layoutor {

const std::array<SelectableColumn, 16> kSelectableColumns{{
    {"XPSLine", 3},
    {"PeakID", 4},
    {"ChemShift", 6},
    {"CorrBe", 7},
    {"Area", 8},
    {"NormArea", 9},
    {"Group%", 14},
    {"Fwhm", 10},
    {"Assmy", 11},
    {"Gauss", 12},
    {"Atom%", 15},
    {"Scans", 20},
    {"Exp", 21},
    {"AccumTime", 22},
    {"ChemID", 23},
    {"CrossSec", 26},
}};

CColList& CColList::operator=(const CColList& other) {
  entries_ = other.entries_;
  // Only the entries are copied; reading starts again at the first.
  next_ = 0;
  return *this;
}

int CColList::SetPosition(int column, int position) {
  if (column < kFirstColumn || column > kLastColumn)
    throw std::out_of_range("Column " + std::to_string(column) + " is not between 1 and 127");
  const ColDescr entry{static_cast<std::uint8_t>(column), {}};
  // The column is taken out first, so `position` counts among the others: in 23,7,10 moving 10 to
  // 1 gives 10,23,7.
  std::erase(entries_, entry);
  // Keeps the reading position within the shortened list.
  next_ = std::min(next_, entries_.size());
  if (position <= 0) return 0;
  const auto count = static_cast<int>(entries_.size());
  // A position past the end appends: 99 with three other columns gives 4.
  position = std::min(position, count + 1);
  entries_.insert(entries_.begin() + (position - 1), entry);
  return position;
}

int CColList::PositionOf(int column) const {
  const auto found = std::ranges::find_if(entries_, [column](const ColDescr& e) { return e.column == column; });
  return found == entries_.end() ? 0 : static_cast<int>(found - entries_.begin()) + 1;
}

void CColList::Clear() {
  entries_.clear();
  next_ = 0;
}

// 0 can mark the end because columns start at 1.
int CColList::NextColumn() { return next_ < entries_.size() ? entries_[next_++].column : 0; }

}  // namespace layoutor

#pragma once
// What the composition table shows: the areas and fitted groups it follows and, after a
// rebuild of the Peaks sheet, the peak of each row and the rows of each group.
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer::comptbl {

struct RowSpan {
  int firstRow = 0;
  int count = 0;
};

struct TableLists {
  std::vector<com::ComPtr<IPeak>> areas;               // AreaList
  std::vector<com::ComPtr<ICompositionGroup>> groups;  // GroupList
  std::vector<com::ComPtr<IPeak>> peakRows;            // PeakRowList: the peak of row r at r - 2
  std::vector<RowSpan> groupRowSpans{{0, 0}};          // GroupRowSpans: entry k for group k

  // The object a data row's key (column 1) stands for, or null.
  static IPeak* keyed(const std::vector<com::ComPtr<IPeak>>& list, double key) {
    if (key < 2 || key - 1 > static_cast<double>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(key) - 2].get();
  }
};

}  // namespace viewer::comptbl

#pragma once
// The column numbers of a column list, in order.
#include <vector>

#include "layoutor/Collist.h"

namespace layoutor {

inline std::vector<int> columnsOf(const CColList& list) {
  std::vector<int> columns;
  for (const auto& entry : list.Entries()) columns.push_back(entry.column);
  return columns;
}

}  // namespace layoutor

#pragma once
// The sheet "Summary": per table the tags across, one row per cycle table of references to its
// cells, a workbook name over the body; and a line chart sheet of each body.
#include <string>
#include <vector>

#include "CompTable.h"

namespace tabulon {

struct SummaryTable {
  std::string name;   // "BindingEnergy"
  int column = 3;     // of the cycle tables
  std::string chart;  // the chart sheet's name
};

inline const std::vector<SummaryTable> kSummaryTables = {
    {"BindingEnergy", 3, "Binding Energy"}, {"Area", 6, "Area"}, {"AtomPct", 9, "Atom%"}};

inline constexpr char kSummarySheet[] = "Summary";

// Writes the summary tables on the current worksheet and their chart sheets.
void writeSummary(workbook::WorkbookBuilder& book, const std::vector<com::ComPtr<TCompTableImpl>>& tables,
                  const KeyedList& tags);

}  // namespace tabulon

#pragma once
// The analysis window's menu and tool bar `ActiveBar1`: its bands and tools, their states and
// the most-recent entries of the File band.
#include "dao/Database.h"
#include "ui/ToolBands.h"

namespace analysis {

// Group marks: the most-recent entries, and the two arrangements of the browser.
constexpr int kMostRecentMark = 99;
constexpr int kArrangementMark = 66;
// Tool states: 3 shows the tool's check mark, 1 clears it.
constexpr int kStateChecked = 3;
constexpr int kStateUnchecked = 1;

void BuildAnalysisBar(ui::ToolBands& bar);

void SetToolState(ui::Tool& tool, int state);
int ToolState(const ui::Tool& tool);

// The band's most-recent tools emptied in band order, then filled from "qryMostRecent": caption
// the project path, text "Database=" and the path, four at most. An error ends the filling.
void FillMostRecent(ui::Band& band, dao::Database& programDb);

}  // namespace analysis

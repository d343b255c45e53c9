#pragma once
// The spreadsheet export: every exported dataset of a document gets a worksheet with its header
// block, its binding-energy and count table, the columns of its composition groups and an
// embedded XY chart of all of them.
#include <optional>
#include <string>
#include <vector>

#include "interfaces/Spectrel.h"
#include "workbook/WorkbookBuilder.h"

namespace vornexport::ExportCode {

using workbook::CellBlock;
using workbook::CellValue;
using workbook::ChartAxisSpec;
using workbook::ChartSeriesSpec;
using workbook::WorkbookBuilder;

// A worksheet cell, rows and columns from 1.
struct SheetCell {
  int row = 8;
  int col = 3;
  bool operator==(const SheetCell&) const = default;
};

// Where a dataset's blocks go: the builder at the dataset's worksheet and chart.
struct Target {
  WorkbookBuilder& book;
  std::string workbook;   // the workbook's name
  std::string worksheet;  // W of the names
};

// Every dataset (allRegions) or the visible ones; a failure outside a composition group is
// shown as "error <number>: <text>" and ends the export. True when the workbook was finished.
bool ExportDocToExcel(IEDoc* doc, bool allRegions, WorkbookBuilder& book);

// The group's columns from `cell` (its first header in row 8); the cell where the next group
// starts, or none after a failure, which is shown.
std::optional<SheetCell> ExportCompositionGroup(ICompositionGroup* group, SheetCell cell, Target& target, int r);

// One peak column: the peak's line shape plus the background; the cell to the right.
SheetCell ExportFittedPeak(IPeak* peak, SheetCell cell, const std::string& backgroundBeName,
                           const std::vector<double>& backgroundCounts, Target& target, int s);

// Seconds per channel.
double TimePerChannel(ISpectrumDataset* dataset);
// The "EtchTime" property's time of day in whole seconds; 0 without it.
long EtchSeconds(ISpectrumDataset* dataset);
// The same as text.
std::string EtchTimeSeconds(ISpectrumDataset* dataset);
// An energy of the dataset's grid as the grid gives it: rounded to the decimals of its lowest
// energy and its step, so that 288.9999999999993 on a grid of 0.1 eV is 289.
double GridEnergy(ISpectrumDataset* dataset, double energy);

// =SERIES(, 'Book'!X, 'Book'!Y,1) with the plot order, or ",)" without one.
std::string seriesFormula(const std::string& workbook, const std::string& xName, const std::string& yName,
                          bool plotOrder);

}  // namespace vornexport::ExportCode

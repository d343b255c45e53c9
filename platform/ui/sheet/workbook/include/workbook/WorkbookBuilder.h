#pragma once
// What a program writes a workbook through: worksheets of cells, workbook-level names of blocks,
// per worksheet embedded XY charts of straight lines, and chart sheets of line charts.
#include <optional>
#include <string>
#include <variant>

namespace workbook {

// A formula in the spreadsheet's English formula language, with its leading "=".
struct Formula {
  std::string text;
  bool operator==(const Formula&) const = default;
};

// A text (written as text even when it starts with "="), a 32-bit integer, a double or a formula.
using CellValue = std::variant<std::string, long, double, Formula>;

struct CellBlock {
  int firstRow = 1, firstCol = 1, lastRow = 1, lastCol = 1;
  bool operator==(const CellBlock&) const = default;
};

struct ChartSeriesSpec {
  std::string formula;  // =SERIES(, 'Book'!X, 'Book'!Y,1)
  std::string xName;
  std::string yName;
  std::string name;
  int colourIndex = 1;  // of the spreadsheet palette: 1 black, 2 white, 5 blue, 7 magenta
  bool operator==(const ChartSeriesSpec&) const = default;
};

// A series of a line chart: references qualified by sheet ('Summary'!$B$3:$B$5).
struct LineSeriesSpec {
  std::string categories;
  std::string values;
  std::string nameCell;  // the cell whose text names the series
  bool operator==(const LineSeriesSpec&) const = default;
};

struct ChartAxisSpec {
  bool reversed = false;
  bool crossesAtMinimum = false;
  std::optional<double> minimum, maximum;
  std::string title;
  bool operator==(const ChartAxisSpec&) const = default;
};

class WorkbookBuilder {
 public:
  virtual ~WorkbookBuilder() = default;

  // The workbook's name as series formulas give it.
  virtual std::string workbookName() const = 0;
  // A new worksheet, current from now on; its name.
  virtual std::string addWorksheet() = 0;
  // A new worksheet of that name, placed before the worksheet `before` (last when empty), current
  // from now on.
  virtual void addWorksheet(const std::string& name, const std::string& before) = 0;
  virtual void setCell(int row, int col, const CellValue& value) = 0;
  // A workbook-level name of a block of the current worksheet; a name defined again refers to the
  // later block.
  virtual void nameBlock(const std::string& name, const CellBlock& block) = 0;
  // A new chart of the current worksheet, current from now on.
  virtual void addChart() = 0;
  virtual void addSeries(const ChartSeriesSpec& series) = 0;
  virtual void setLegend(bool shown) = 0;
  virtual void setXAxis(const ChartAxisSpec& axis) = 0;
  virtual void setYAxis(const ChartAxisSpec& axis) = 0;
  // Embeds the current chart in the current worksheet.
  virtual void placeChart() = 0;
  // A chart sheet of that name with a line chart, after the sheets; its series come from addLineSeries.
  virtual void addLineChartSheet(const std::string& name) = 0;
  virtual void addLineSeries(const LineSeriesSpec& series) = 0;
  // The workbook is done: saved, and shown where that can be.
  virtual void finish() = 0;
};

}  // namespace workbook

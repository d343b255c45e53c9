/*
 * Stores the calls of a workbook builder in plain public containers, so that a test can inspect
 * what a program wrote without a book or a file. Cells, names and embedded charts go to the sheet
 * that current_ points at, and chart calls go to that sheet's last chart. So a worksheet must be
 * added before cells, and a chart before its series, legend or axes.
 */
#pragma once
// A workbook builder that keeps what it is given, sheet by sheet.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "workbook/WorkbookBuilder.h"

namespace workbook::testing {

struct RecordedChart {
  std::vector<ChartSeriesSpec> series;
  bool legend = true;
  ChartAxisSpec xAxis, yAxis;
  // Stays false for a chart that was begun but never embedded.
  bool placed = false;
};

struct RecordedSheet {
  std::string name;
  std::map<std::pair<int, int>, CellValue> cells;  // by row and column
  std::vector<RecordedChart> charts;
};

struct RecordedChartSheet {
  std::string name;
  std::vector<LineSeriesSpec> series;
};

class RecordingBuilder final : public WorkbookBuilder {
 public:
  std::string workbookName() const override { return "Results"; }
  std::string addWorksheet() override {
    sheets.push_back({"Sheet" + std::to_string(sheets.size() + 1), {}, {}});
    current_ = sheets.size() - 1;
    return sheets.back().name;
  }
  void addWorksheet(const std::string& name, const std::string& before) override {
    // No match gives the end, so an empty `before` appends the sheet.
    auto at = std::find_if(sheets.begin(), sheets.end(), [&](const RecordedSheet& s) { return s.name == before; });
    // The index is taken before the insertion, which invalidates the iterator; the new sheet then
    // has that index.
    current_ = static_cast<std::size_t>(at - sheets.begin());
    sheets.insert(at, RecordedSheet{name, {}, {}});
  }
  void setCell(int row, int col, const CellValue& value) override { sheet().cells[{row, col}] = value; }
  // A name given again replaces its earlier block. The sheet is kept by name, as its index can
  // shift when another is inserted.
  void nameBlock(const std::string& name, const CellBlock& block) override { names[name] = {sheet().name, block}; }
  void addChart() override { sheet().charts.emplace_back(); }
  void addSeries(const ChartSeriesSpec& series) override { chart().series.push_back(series); }
  void setLegend(bool shown) override { chart().legend = shown; }
  void setXAxis(const ChartAxisSpec& axis) override { chart().xAxis = axis; }
  void setYAxis(const ChartAxisSpec& axis) override { chart().yAxis = axis; }
  void placeChart() override { chart().placed = true; }
  void addLineChartSheet(const std::string& name) override { chartSheets.push_back({name, {}}); }
  void addLineSeries(const LineSeriesSpec& series) override { chartSheets.back().series.push_back(series); }
  void finish() override { finished = true; }

  // The cell's value, or an empty text when nothing was written there.
  CellValue cell(std::size_t sheet, int row, int col) const {
    // Sheets count from 0 here, and an index past the last one throws.
    auto it = sheets.at(sheet).cells.find({row, col});
    return it == sheets.at(sheet).cells.end() ? CellValue(std::string()) : it->second;
  }

  std::vector<RecordedSheet> sheets;
  std::vector<RecordedChartSheet> chartSheets;
  std::map<std::string, std::pair<std::string, CellBlock>> names;  // sheet and block
  bool finished = false;

 private:
  RecordedSheet& sheet() { return sheets.at(current_); }
  RecordedChart& chart() { return sheet().charts.back(); }

  // An index rather than a pointer, because adding sheets can move the vector's elements.
  std::size_t current_ = 0;
};

}  // namespace workbook::testing

/*
 * Lays the summary tables one below another and then draws a line chart sheet from each.
 * writeTable fills a table with references into the cycle tables and returns its body, from which
 * writeChart derives the ranges of its series. Both rely on the same layout: tags in the row above
 * the body, cycle names in column 1.
 */
#include "SummaryTables.h"

#include <algorithm>

#include "sheet/Reference.h"

namespace tabulon {
namespace {

std::string reference(int firstRow, int firstCol, int lastRow, int lastCol) {
  // The last field marks a range; equal corners give a single cell such as $C$7.
  return sheet::referenceText({kSummarySheet,
                               {firstRow, firstCol, true, true},
                               {lastRow, lastCol, true, true},
                               firstRow != lastRow || firstCol != lastCol});
}

struct Written {
  workbook::CellBlock body;
  int rowAfter = 0;  // the first row after the last cycle row
};

Written writeTable(workbook::WorkbookBuilder& book, int anchor, const SummaryTable& table,
                   const std::vector<com::ComPtr<TCompTableImpl>>& tables, const KeyedList& tags) {
  book.setCell(anchor, 1, "Summary Table for " + table.name);
  const auto& tagList = tags.keys();
  for (std::size_t b = 0; b < tagList.size(); ++b) book.setCell(anchor + 1, static_cast<int>(b) + 2, tagList[b]);
  int row = anchor + 2;
  for (const auto& cycle : tables) {
    const std::string name = cycle->definedName().str();
    // A cycle without a name still takes its row, with column 1 left empty.
    if (!name.empty()) book.setCell(row, 1, name);
    for (std::size_t b = 0; b < tagList.size(); ++b)
      if (long m = cycle->rowOfTag(tagList[b]); m > 0)
        book.setCell(row, static_cast<int>(b) + 2, workbook::Formula{"=" + cycle->cellReference(m, table.column)});
    ++row;
  }
  // Without cycles the body is the empty row below the tags.
  workbook::CellBlock body{anchor + 2, 1, std::max(anchor + 2, row - 1), static_cast<int>(tagList.size()) + 1};
  std::string name = "Summary_" + table.name;
  // Workbook names cannot contain spaces.
  std::replace(name.begin(), name.end(), ' ', '_');
  book.nameBlock(name, body);
  return {body, row};
}

void writeChart(workbook::WorkbookBuilder& book, const std::string& name, const workbook::CellBlock& body) {
  book.addLineChartSheet(name);
  // Column 1 holds the cycle names, so series start at 2; without tags lastCol is 1 and the chart
  // gets none.
  for (int col = 2; col <= body.lastCol; ++col)
    book.addLineSeries({reference(body.firstRow, 1, body.lastRow, 1), reference(body.firstRow, col, body.lastRow, col),
                        reference(body.firstRow - 1, col, body.firstRow - 1, col)});
}

}  // namespace

void writeSummary(workbook::WorkbookBuilder& book, const std::vector<com::ComPtr<TCompTableImpl>>& tables,
                  const KeyedList& tags) {
  std::vector<workbook::CellBlock> bodies;
  int anchor = 1;
  for (const SummaryTable& table : kSummaryTables) {
    const Written written = writeTable(book, anchor, table, tables, tags);
    bodies.push_back(written.body);
    // Leaves one empty row between tables: without cycles the first ends with rowAfter 3, and the
    // second starts at row 4.
    anchor = written.rowAfter + 1;
  }
  for (std::size_t i = 0; i < kSummaryTables.size(); ++i) writeChart(book, kSummaryTables[i].chart, bodies[i]);
}

}  // namespace tabulon

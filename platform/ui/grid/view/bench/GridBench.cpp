// The sheet filled through its addressing surface and scrolled page by page, on Qt's offscreen
// platform; each label gives the goal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <string>

#include "grid/SheetView.h"

namespace {

using ui::grid::Sheet;
using ui::grid::SheetView;

constexpr long kRows = 10000;
constexpr long kCols = 25;

// What a script grid's layout does: whole-column types, then every cell's text by address.
void fill(Sheet& sheet) {
  // Holds back window notices during the fill, so the view is told once at the end and not for
  // every write.
  sheet.ReDraw(false);
  sheet.MaxCols(kCols);
  sheet.MaxRows(kRows);
  // Row stays at -1 while Col moves, so each CellType call covers a whole column. Columns 5, 10,
  // 15, 20 and 25 become check boxes.
  sheet.Row(-1);
  for (long col = 1; col <= kCols; ++col) {
    sheet.Col(col);
    sheet.CellType(col % 5 == 0 ? ui::grid::CellTypeCheckBox : ui::grid::CellTypeText);
  }
  for (long row = 1; row <= kRows; ++row) {
    sheet.Row(row);
    for (long col = 1; col <= kCols; ++col) {
      sheet.Col(col);
      // Check box columns get "1" because that type refuses arbitrary text.
      sheet.Text(col % 5 == 0 ? "1" : "cell " + std::to_string(row));
    }
  }
  sheet.ReDraw(true);
}

void FillTenThousandRows(benchmark::State& state) {
  for (auto _ : state) {
    // Sheet and view are built and destroyed inside the loop, so their cost is part of the
    // measured time.
    Sheet sheet;
    SheetView view(sheet);
    view.resize(1000, 600);
    fill(sheet);
    benchmark::DoNotOptimize(sheet.MaxTextColWidth(1));
  }
  state.SetLabel("goal <= 1 s for 10,000 rows x 25 columns");
}
BENCHMARK(FillTenThousandRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ScrollPageByPage(benchmark::State& state) {
  Sheet sheet;
  SheetView view(sheet);
  view.resize(1000, 600);
  view.show();
  fill(sheet);
  QApplication::processEvents();
  // Without a scroll range the paging loop would end at once and leave pages at 0.
  if (view.verticalScrollBar()->maximum() == 0) state.SkipWithError("the view does not scroll");
  long pages = 0;
  for (auto _ : state) {
    QScrollBar& bar = *view.verticalScrollBar();
    for (bar.setValue(0); bar.value() < bar.maximum(); ++pages) {
      // Qt clamps the value to the maximum, so a short last page still ends the loop.
      bar.setValue(bar.value() + bar.pageStep());
      // repaint() paints at once, whereas update() would only queue the work outside the
      // measurement.
      view.viewport()->repaint();
    }
  }
  // Rate and invert together give time divided by pages: 200 pages in 1 s show as 0.005.
  state.counters["seconds_a_page"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("goal <= 10 ms a page");
}
BENCHMARK(ScrollPageByPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

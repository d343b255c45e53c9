// A bound grid over a 10,000-row recordset on Qt's offscreen platform: from giving the
// recordset to the first paint, and on to the last row shown; each label gives the goal.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "dao/DBEngine.h"
#include "data/BoundGrid.h"
#include "testing/TempMachineRoot.h"

namespace {

// Used both to fill the table and to find the last row's index, so the two stay in step.
constexpr long kRows = 10000;

struct RegionTable {
  RegionTable() {
    db = engine.CreateDatabase((root.path() / "regions.mdb").string());
    auto table = db->CreateTableDef("tblRegion");
    struct Column {
      const char* name;
      dao::DataTypeEnum type;
      long size;
    };
    for (Column column :
         {Column{"ID", dao::dbLong, 0}, Column{"RegionName", dao::dbText, 50}, Column{"CBE", dao::dbDouble, 0},
          Column{"ScanType", dao::dbBoolean, 0}, Column{"WW", dao::dbDouble, 0}})
      table->Fields().Append(table->CreateField(column.name, column.type, column.size));
    // Makes ID a counter before the table is appended; the INSERT therefore leaves ID out.
    table->Fields("ID")->Attributes(dao::dbAutoIncrField);
    db->TableDefs().Append(table);
    // The empty name makes a temporary query. It is created once and run with a new n per row, so
    // CBE holds 0 to 9999.
    auto add = db->CreateQueryDef(
        "", "PARAMETERS n Long; INSERT INTO tblRegion (RegionName, CBE, ScanType, WW) VALUES ('C 1s', n, True, 20)");
    // One transaction spans the inserts, sparing a commit per row.
    db->BeginTrans();
    for (long n = 0; n < kRows; ++n) {
      add->Parameters("n")->Value(n);
      add->Execute();
    }
    db->CommitTrans();
  }

  std::shared_ptr<dao::Recordset> open() { return db->OpenRecordset("SELECT * FROM tblRegion ORDER BY ID"); }

  // Declared first so that it is destroyed last, after the database and engine using its folder.
  testing::TempMachineRoot root;
  dao::DBEngine engine;
  std::shared_ptr<dao::Database> db;
};

RegionTable& table() {
  // Built on the first call and then shared by both benchmarks.
  static RegionTable regions;
  return regions;
}

// A shown grid bound to a data control.
struct BoundView {
  BoundView() {
    grid.DataSource(&data);
    grid.resize(800, 600);
    grid.show();
  }

  ui::data::DataControl data;
  ui::data::BoundGrid grid;
};

void OpenToFirstPaint(benchmark::State& state) {
  BoundView view;
  auto& [data, grid] = view;
  for (auto _ : state) {
    data.Recordset(table().open());
    QApplication::processEvents();
    // repaint() paints before it returns, which keeps the paint inside the timed pass.
    grid.viewport()->repaint();
  }
  state.SetLabel("goal <= 50 ms");
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void OpenToLastRow(benchmark::State& state) {
  BoundView view;
  auto& [data, grid] = view;
  for (auto _ : state) {
    data.Recordset(table().open());
    // Paints the top rows first, so the pass includes the opening view as well as the jump to the
    // end.
    grid.viewport()->repaint();
    data.MoveLast();
    QApplication::processEvents();
    grid.viewport()->repaint();
  }
  // Checked once, outside the timing: row 9999, counted from 0, must overlap the viewport, or the
  // run reports an error.
  if (!grid.viewport()->rect().intersects(grid.visualRect(grid.model()->index(kRows - 1, 0))))
    state.SkipWithError("the last row is not in view");
  state.SetLabel("goal <= 100 ms");
}
BENCHMARK(OpenToLastRow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

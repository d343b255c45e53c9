// Goal: the interpreter's own work per row, two re-reads of the rows included, at most 2 ms
// on a 256-row script of Label rows.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "testing/TempMachineRoot.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornrun/RunSession.h"
#include "vornruntesting/SessionSetUp.h"
#include "vornruntesting/TimedAcquisition.h"
#include "vornruntesting/RecordingRunWindow.h"

namespace {

// At 2 ms a row, one pass over 256 rows may take 512 ms.
constexpr int kRows = 256;

void BM_LabelRows(benchmark::State& bench) {
  ::testing::TempMachineRoot root;
  const auto path = root.path() / "programdb.mdb";
  // The rows are added to a copy under the temporary root, so the source database stays as it was
  // for the next run.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb", path);
  dao::DBEngine engine;
  vorncore::ProgramDatabases databases;
  databases.ProgramDb = engine.OpenDatabase(path.string());
  // The experiment's head row, under the project and experiment names that RunScan is given below;
  // the list rows refer to it through experimentlink 1.
  auto heads = databases.ProgramDb->OpenRecordset("tblExperiment", dao::dbOpenDynaset);
  heads->AddNew();
  (*heads)["project name"].Value(com::Variant("P"));
  (*heads)["experiment name"].Value(com::Variant("Labels"));
  heads->Update();
  auto list = databases.ProgramDb->OpenRecordset("tblExpList", dao::dbOpenDynaset);
  // Sort numbers the rows from 1 to 256 without gaps or duplicates.
  for (short sort = 1; sort <= kRows; ++sort) {
    list->AddNew();
    (*list)["experimentlink"].Value(com::Variant(1L));
    (*list)["Sort"].Value(com::Variant(sort));
    (*list)["funcType"].Value(com::Variant("Label"));
    list->Update();
  }
  vornrun::testing::RecordingRunWindow window;
  vorncore::testing::RecordingViewerControl viewer;
  vorncore::testing::RecordingDocumentControl document;
  document.copyId = 1;
  vorncore::testing::RecordingScript script;
  vornrun::RunState unused;
  vornrun::testing::TimedAcquisition acquisitions(unused, 1);
  vornrun::RunSession run({window, viewer, document, script, databases}, acquisitions);
  vornrun::testing::SessionSetUp setUp(run);
  // The controller without its driver: bound once, the walk makes nothing.
  setUp.instrument().spectrometer =
      com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
  for (auto _ : bench) {
    // Recorded window calls would otherwise pile up from one iteration to the next. The clearing
    // is inside the timed part.
    window.calls.clear();
    // One iteration interprets the whole script, so the reported time is for 256 rows and not for
    // one.
    run.interpreter().RunScan(*databases.ProgramDb, "P", "Labels", 0, true, false);
  }
  // The instrument's references are dropped before the controller is ended.
  setUp.instrument().release();
  controller::endSpectrometerController();
  // Counting rows as items makes the library report rows per second: 256 rows in 512 ms is 500
  // rows/s, the same goal as 2 ms per row.
  bench.SetItemsProcessed(static_cast<int64_t>(kRows) * bench.iterations());
  bench.SetLabel("rows; goal: >= 500 rows/s (<= 2 ms per row)");
}
BENCHMARK(BM_LabelRows)->Unit(benchmark::kMillisecond);

}  // namespace

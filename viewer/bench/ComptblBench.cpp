// The composition table over a document of 50 peaks: a whole redraw, and the recalculation
// after the user types one exponent.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "comptbl/ComptblDocuments.h"
#include "ComptblObject.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "fs/MachineRoot.h"
#include "schema/ProgramDatabases.h"
#include "testing/TempMachineRoot.h"

namespace {

using namespace viewer::comptbl::test;

// Ten areas and five fitted groups of eight peaks on one spectrum, all identified.
class FiftyPeaks {
 public:
  // The order matters: the libraries are registered before anything is made by ProgID, and the
  // databases are installed before programdb.mdb is opened from the program folder.
  FiftyPeaks() {
    com::registerServerLibrary(SPECTREL_LIBRARY);
    com::registerServerLibrary(VIEWER_LIBRARY);
    serialize::installProgramDatabases(TARNEX_DATABASES);
    database_ = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    viewer_.doc = com::createObject<IEDoc>("Spectrel.EDoc");
    auto spectrum = makeDataset(viewer_.doc.get(), 280, 2600);
    // The three positions move down by 200 for each area, from 2580, 2550, 2520 at i = 0 to 780,
    // 750, 720 at i = 9, so the areas do not overlap.
    for (long i = 0; i < 10; ++i) {
      auto area = measureArea(spectrum.get(), 2580 - 200 * i, 2550 - 200 * i, 2520 - 200 * i);
      assignLine(area.get(), {"C 1s", 69, 1.0, "6:284.6"});
    }
    // Parentheses make a vector of eight equal values, 285 + g; braces would make one of two
    // values. Five groups of eight and the ten areas give the 50 peaks.
    for (int g = 0; g < 5; ++g) fittedGroup(spectrum.get(), std::vector<double>(8, 285.0 + g));
    viewer_.current = spectrum;
    table_ = com::createObject<_Comptbl>("VornViewer.Comptbl");
    IDispatch* table = static_cast<IDispatch*>(table_.get());
    putProperty(table, "programdb", Variant(static_cast<IDispatch*>(dao::automationOf(database_).get())));
    com::invokeByName(table, "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(viewer_.dispatch())});
    object().rebuildFromViewer();
  }
  viewer::comptbl::ComptblObject& object() { return *static_cast<viewer::comptbl::ComptblObject*>(table_.get()); }

 private:
  // Declared first, so it is made before the other members and removed after they have let go of
  // the database inside it.
  testing::TempMachineRoot root_;
  std::shared_ptr<dao::Database> database_;
  StandInViewer viewer_;
  com::ComPtr<_Comptbl> table_;
};

void RedrawComptable(benchmark::State& state) {
  FiftyPeaks document;
  for (auto _ : state) document.object().redrawComptable();
  state.SetLabel("goal <= 20 ms");
}
BENCHMARK(RedrawComptable)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void RecalculationAfterOneEdit(benchmark::State& state) {
  FiftyPeaks document;
  sheet::Book& book = document.object().book();
  book.setSheet(1);
  // The cell is chosen once, ahead of the timing, because endEdit takes only the text.
  book.setActiveCell(2, 21);
  double exponent = 0.6, percent = 0;
  for (auto _ : state) {
    // The first pass types 0.7, the next 0.6, and so on, so an edit never repeats the value typed
    // before it.
    exponent = exponent == 0.6 ? 0.7 : 0.6;
    book.endEdit(std::to_string(exponent));
    percent += book.numberRC(2, 15);
  }
  // Using the sum keeps the reads of the recalculated cell from being optimised away.
  benchmark::DoNotOptimize(percent);
  state.SetLabel("goal <= 2 ms");
}
BENCHMARK(RecalculationAfterOneEdit)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

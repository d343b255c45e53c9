// Goal: a depth profile of 16 regions over 50 cycles on the simulated instrument at the
// shortest dwell it takes (1 ms; the clock is virtual), in at most 50 ms per region: the row's
// own work, the polling ticks, each spectrum's area and chart objects, the chart switch and the
// re-read of the rows after each cycle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "acqdrvtesting/FreshParameters.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigurationReader.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "enginetesting/EngineFixture.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/VirtualClock.h"
#include "testing/TempMachineRoot.h"
#include "ui/Events.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornrun/AcquisitionRows.h"
#include "vornrun/RunSession.h"
#include "vornruntesting/SessionSetUp.h"
#include "vornruntesting/RecordingRunWindow.h"
#include "vornruntesting/TimedAcquisition.h"

namespace {

// Measures the real time a whole depth profile takes while the instrument's waits run on a virtual
// clock. The set-up copies the delivered databases, seeds one experiment and its regions, and
// joins a run session to a recording window, a viewer and a simulated driver. The timed loop runs
// the scan by its seeded names, and the counters divide the summed time by regions and cycles. The
// clock, the driver and the registered libraries must be there before the objects that use them,
// and the controller is ended before the driver goes.
constexpr int kRegions = 16;
constexpr int kCycles = 50;
constexpr LONG kDwellMs = 1;

// A viewer whose new spectra join its document.
class ProfileViewer final : public vorncore::testing::RecordingViewerControl {
 public:
  ProfileViewer() { document = com::createObject<IEDoc>("Spectrel.EDoc"); }
  // Keeps the new spectrum as the current one and also adds it to the document's collection, whose
  // count is read at the end as the number of spectra made.
  void NewSpectrum() override {
    spectrum = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    com::ComPtr<IDatasetCollection> datasets;
    COM_CHECK(document->get_Datasets(datasets.out()));
    COM_CHECK(datasets->Add(spectrum.get()));
  }
  void ShowChart(short vmode) override {
    // Only mode 1 is counted; the total becomes the "chart updates" counter.
    if (vmode == 1) ++profileCharts;
  }
  long profileCharts = 0;
};

// Writes the experiment head and its one list row to the program database and the regions to the
// project database. The list row finds its regions by name: funcName "Layers" must equal the
// TableName of each region row, and the project and experiment names must match those given to
// RunScan.
void seed(dao::Database& program, dao::Database& project) {
  auto heads = program.OpenRecordset("tblExperiment", dao::dbOpenDynaset);
  heads->AddNew();
  (*heads)["project name"].Value(com::Variant("P"));
  (*heads)["experiment name"].Value(com::Variant("Profile"));
  heads->Update();
  auto list = program.OpenRecordset("tblExpList", dao::dbOpenDynaset);
  list->AddNew();
  (*list)["experimentlink"].Value(com::Variant(1L));
  (*list)["Sort"].Value(com::Variant(1));
  (*list)["funcType"].Value(com::Variant("Depth Profile"));
  (*list)["funcName"].Value(com::Variant("Layers"));
  (*list)["O1"].Value(com::Variant("Cycles"));
  (*list)["OV1"].Value(com::Variant(std::to_string(kCycles)));
  (*list)["O2"].Value(com::Variant("Etch"));
  (*list)["OV2"].Value(com::Variant("0"));
  list->Update();
  auto regions = project.OpenRecordset("tblDepthProfile", dao::dbOpenDynaset);
  // Centres are 50 apart, from 100 for R0 to 100 + 50 * 15 = 850 for R15, so no two regions are
  // alike.
  for (int r = 0; r < kRegions; ++r) {
    regions->AddNew();
    (*regions)["TableName"].Value(com::Variant("Layers"));
    (*regions)["RegionName"].Value(com::Variant("R" + std::to_string(r)));
    (*regions)["CBE"].Value(com::Variant(100.0 + 50 * r));
    (*regions)["ScanType"].Value(com::Variant(true));
    (*regions)["WW"].Value(com::Variant(10.0));
    (*regions)["Scans/Time"].Value(com::Variant("1"));
    (*regions)["Res#"].Value(com::Variant(2.0));
    (*regions)["EV/Step"].Value(com::Variant(0.5));
    regions->Update();
  }
}

void BM_DepthProfile(benchmark::State& bench) {
  ::testing::TempMachineRoot root;
  kernel::VirtualClock clock(1000);
  acqdrv_test::writeFreshParameters();
  controller::InitializeFromRegistry(true);
  auto driver = std::make_unique<controller::SimulatedDriver>();
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  const auto program = root.path() / "programdb.mdb";
  const auto project = root.path() / "project.mdb";
  // The run works on copies in the temporary root, so the delivered databases stay as they are and
  // each start finds the same rows.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb", program);
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", project);
  dao::DBEngine engine;
  vorncore::ProgramDatabases databases;
  databases.ProgramDb = engine.OpenDatabase(program.string());
  vorncore::testing::RecordingScript script;
  script.remote = engine.OpenDatabase(project.string());
  seed(*databases.ProgramDb, *script.remote);

  vornrun::testing::RecordingRunWindow window;
  // Its constructor creates the document through COM, so it comes after the library registrations
  // above.
  ProfileViewer viewer;
  auto chart = std::make_shared<chart::Chart>();
  // The same chart object is handed out for the whole run, so its cost builds up over the cycles
  // as one chart's would.
  viewer.answers["miGSControl"] = com::Variant(static_cast<IDispatch*>(chart::chartAutomation(chart).get()));
  viewer.controlObject = com::createObject<IDispatch>("VornViewer.ViewCtl");
  vorncore::testing::RecordingDocumentControl document;
  document.copyId = 1;
  vornrun::RunState unused;
  vornrun::testing::TimedAcquisition tables(unused, 1);
  // The rows are made after the run they work on; the run only keeps them.
  struct Engine {
    // Both initialisers read ports, so it must not be moved into run: rows still takes the viewer
    // from it.
    Engine(vornrun::RunPorts ports, vorncore::ScriptPort& script, vornrun::RowRunners& tables)
        : run(ports, rows), rows(run, ports.viewer, script, tables) {}
    // Members are built in the order of declaration, whatever the initialiser list says, so run
    // has to stay above rows. On the way out rows goes first, while the run it refers to still
    // exists.
    vornrun::RunSession run;
    vornrun::AcquisitionRows rows;
  } parts{{window, viewer, document, script, databases}, script, tables};
  auto& run = parts.run;
  vornrun::testing::SessionSetUp setUp(run);
  // Set before the first call of controller() below, so that the session's instrument gets its
  // controller from this factory.
  setUp.instrument().makeController = [] {
    return com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
  };
  {
    // The boards start with the ion gun's line active.
    auto& controller = setUp.instrument().controller();
    com::ComPtr<IIonGun> gun;
    COM_CHECK(controller.GetIonGun(gun.out()));
    COM_CHECK(gun->put_IsEtching(VARIANT_FALSE));
    com::ComPtr<IDetector> detector;
    COM_CHECK(controller.GetDetector(detector.out()));
    COM_CHECK(detector->put_DwellTime(kDwellMs));
  }

  double seconds = 0;
  // Taken after the set-up, so that clock time spent there does not count towards the regions.
  const auto clockAtStart = clock.now();
  for (auto _ : bench) {
    // The steady clock gives real time; the virtual clock would show only the simulated waits.
    const auto start = std::chrono::steady_clock::now();
    // The run's waits serve the window's events while the clock moves on.
    controller::runWithClockMoving(
        clock, [&] { run.interpreter().RunScan(*databases.ProgramDb, "P", "Profile", 0, true, false); }, 100);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // With one iteration this is 16 * 50 = 800 regions, so 40 s of real time would give 1000 * 40 /
  // 800 = 50 ms per region, just at the goal.
  const double regionsRun = static_cast<double>(kRegions) * kCycles * bench.iterations();
  bench.counters["ms per region"] = 1000 * seconds / regionsRun;
  bench.counters["clock s per region"] = static_cast<double>(clock.now() - clockAtStart) / 1000 / regionsRun;
  bench.counters["ms per cycle"] = 1000 * seconds / (static_cast<double>(kCycles) * bench.iterations());
  bench.counters["chart updates"] = static_cast<double>(viewer.profileCharts) / bench.iterations();
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(viewer.document->get_Datasets(datasets.out()));
  LONG made = 0;
  COM_CHECK(datasets->get_Count(&made));
  // A total over all iterations, unlike the chart updates, because the document keeps its spectra
  // from one scan to the next.
  bench.counters["spectra"] = made;
  // The clock has to keep moving during the shutdown too, since this thread cannot advance it
  // while it is inside the call.
  controller::runWithClockMoving(
      clock, [&] { run.controls().AbortScan(); }, 20);
  controller::runWithClockMoving(
      clock, [] { controller::endSpectrometerController(); }, 20);
  // Released only after the controller has ended, and while the clock, declared before it, still
  // exists.
  driver.reset();
  bench.SetLabel("16 regions x 50 cycles; goal: <= 50 ms per region");
}
// The fixed count keeps the library from repeating the long scan to settle its timing, and a
// further pass would start with a document already full of spectra.
BENCHMARK(BM_DepthProfile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

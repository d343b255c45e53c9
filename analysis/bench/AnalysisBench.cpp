// The analysis window's costs a person feels, with the real controls on Qt's offscreen platform.
// Goals: start-up to the first paint <= 2 s; a selection in a 50-spectrum unit to the repainted
// chart <= 200 ms; one read-out over the delivered line table <= 1 ms; the print tool with 50
// spectra and a 200-row composition sheet from its click to the print hook's Run <= 300 ms; a
// quick print of 500 rows on a recording print device <= 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>

#include "QuickPrintTable.h"
#include "analysistesting/RecordingHook.h"
#include "analysistesting/Workstation.h"
#include "frmQprint.h"
#include "com/Com.h"
#include "frmPlotwise.h"
#include "testing/TempMachineRoot.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

// The members are built before the constructor's body runs, so the temporary machine root and the
// scripted dialogs are in place when setUpWorkstation is called.
struct Workstation {
  Workstation() { analysis::testing::setUpWorkstation(); }
  ::testing::TempMachineRoot root;
  ui::ScriptedDialogs dialogs;
};

// The window shown beside a project holding one raw unit of 50 spectra, with a scratch document.
struct FiftySpectra {
  // The workstation is declared before the path because the path is built from its root, and
  // member order decides which is ready first. The window is declared last so that it is destroyed
  // first, while the root and the dialogs still exist.
  explicit FiftySpectra(benchmark::State& state) : path(workstation.root.path() / "bench.mdb") {
    analysis::testing::makeProject(path, false);
    ids = analysis::testing::saveRawUnit(path.string(), "Bench", "fifty", 50, 0);
    window = std::make_unique<analysis::frmPlotwise>("");
    if (!window->Load()) state.SkipWithError("the start-up failed");
    window->resize(1200, 900);
    window->show();
    com::callMethod(window->ViewCtl1(), "NewDocObj",
                    {com::Variant(path.string()), com::Variant("Scratch"), com::Variant("one"), com::Variant("")});
  }
  // The project and unit names must match those given to saveRawUnit in the constructor; only the
  // id varies between calls.
  void select(long id) { window->Gproject1_SpectrumSelected("t", path.string(), "Bench", "fifty", id); }

  Workstation workstation;
  std::filesystem::path path;
  std::vector<long> ids;
  std::unique_ptr<analysis::frmPlotwise> window;
};

void StartupToFirstPaint(benchmark::State& state) {
  Workstation workstation;
  for (auto _ : state) {
    // The clock covers construction, loading, showing and the first paint. The grab renders the
    // window at once, without waiting for an event loop, and the window's destruction falls after
    // the time is taken.
    const auto begin = Clock::now();
    analysis::frmPlotwise window("");
    if (!window.Load()) state.SkipWithError("the start-up failed");
    window.resize(1200, 900);
    window.show();
    window.grab();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
  }
  state.SetLabel("goal <= 2 s");
}
BENCHMARK(StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void SelectionInAFiftySpectrumUnit(benchmark::State& state) {
  FiftySpectra unit(state);
  std::size_t next = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    // The fixture is new for each repetition, so its five iterations select ids[0] to ids[4]; the
    // remainder keeps the index valid for longer runs.
    unit.select(unit.ids[next++ % unit.ids.size()]);
    unit.window->grab();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    // The iteration's time is already set, so this call does not count in it, and the pause keeps
    // it out of the CPU time too.
    state.PauseTiming();
    unit.window->Gproject1_UnSelectTempSpec();
    state.ResumeTiming();
  }
  state.SetLabel("goal <= 200 ms");
}
BENCHMARK(SelectionInAFiftySpectrumUnit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void ReadoutOverTheLineTable(benchmark::State& state) {
  Workstation workstation;
  analysis::frmPlotwise window("");
  if (!window.Load()) state.SkipWithError("the start-up failed");
  double energy = 100;
  for (auto _ : state) {
    window.ViewCtl1_STrack(energy, 1234, true);
    // Energies run 100, 100.7 and so on; 1199.7 still steps to 1200.4, which then goes back to
    // 100.
    energy = energy < 1200 ? energy + 0.7 : 100;
  }
  state.SetLabel("goal <= 1 ms");
}
BENCHMARK(ReadoutOverTheLineTable)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void PrintToolClickToRun(benchmark::State& state) {
  FiftySpectra unit(state);
  for (long id : unit.ids) unit.select(id);
  const com::Variant book = com::getProperty(unit.window->Comptbl1(), "Comptbl");
  com::putProperty(book.pdispVal, "Sheet", com::Variant(3L));
  // Columns 2 to 10 hold numbers as text with six decimals: row 2, column 3 gives 2 * 3 * 0.37 as
  // 2.220000.
  for (long row = 1; row <= 200; ++row)
    for (long col = 1; col <= 10; ++col)
      com::invokeByName(book.pdispVal, "TextRC", DISPATCH_PROPERTYPUT,
                        {com::Variant(row), com::Variant(col),
                         com::Variant(col == 1 ? std::string("C 1s") : std::to_string(row * col * 0.37))});
  const analysis::testing::RecordingHook hook;
  ui::Tool* print = unit.window->ActiveBar1->band("mnuPlotwiseBand")->tool("print");
  for (auto _ : state) print->trigger();
  // Each click must give one recorded call: five iterations need five, so a missing or doubled
  // call is reported as an error.
  if (hook.calls().size() != static_cast<std::size_t>(state.iterations())) state.SkipWithError("Run was not called");
  state.SetLabel("goal <= 300 ms");
}
BENCHMARK(PrintToolClickToRun)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void QuickPrintOfFiveHundredRows(benchmark::State& state) {
  sheet::Book book;
  for (int row = 1; row <= 500; ++row)
    for (int col = 1; col <= 8; ++col)
      book.setTextRC(row, col, col == 1 ? "Cu 2p3" : std::to_string(row * 1.2345 + col));
  analysis::QuickPrintContent content;
  content.settings = {true, true, false, true, "Corvane", "Lab", "Room"};
  for (auto _ : state) {
    // Turning the book into print lines is part of the measured work. The device and the job are
    // new in each iteration, so records do not pile up.
    content.dataLines = analysis::QuickPrintLines(book);
    ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 600);
    ui::PrintJob job(device);
    job.begin("Quick Print");
    analysis::PrintQuickPage(job, content);
    job.end();
    benchmark::DoNotOptimize(device.records().size());
  }
  state.SetLabel("goal <= 100 ms");
}
BENCHMARK(QuickPrintOfFiveHundredRows)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

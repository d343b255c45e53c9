// The analysis window's costs a person feels, with the real controls on Qt's offscreen platform.
// Goals: start-up to the first paint <= 2 s; a selection in a 50-spectrum unit to the repainted
// chart <= 200 ms; one read-out over the delivered line table <= 1 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>

#include "analysistesting/Workstation.h"
#include "com/Com.h"
#include "frmPlotwise.h"
#include "testing/TempMachineRoot.h"
#include "ui/ScriptedDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Workstation {
  Workstation() { analysis::testing::setUpWorkstation(); }
  ::testing::TempMachineRoot root;
  ui::ScriptedDialogs dialogs;
};

void StartupToFirstPaint(benchmark::State& state) {
  Workstation workstation;
  for (auto _ : state) {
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
  Workstation workstation;
  const auto path = workstation.root.path() / "bench.mdb";
  analysis::testing::makeProject(path, false);
  const auto ids = analysis::testing::saveRawUnit(path.string(), "Bench", "fifty", 50, 0);
  analysis::frmPlotwise window("");
  if (!window.Load()) state.SkipWithError("the start-up failed");
  window.resize(1200, 900);
  window.show();
  com::callMethod(window.ViewCtl1(), "NewDocObj",
                  {com::Variant(path.string()), com::Variant("Scratch"), com::Variant("one"), com::Variant("")});
  std::size_t next = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    window.Gproject1_SpectrumSelected("t", path.string(), "Bench", "fifty", ids[next++ % ids.size()]);
    window.grab();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    state.PauseTiming();
    window.Gproject1_UnSelectTempSpec();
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
    energy = energy < 1200 ? energy + 0.7 : 100;
  }
  state.SetLabel("goal <= 1 ms");
}
BENCHMARK(ReadoutOverTheLineTable)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

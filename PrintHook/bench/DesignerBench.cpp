// The print hook's Run on a chart of 50 spectra of 2,000 points with a composition box made by
// itself: from the call to the form shown, and from the close to the return. Goal: at most
// 500 ms each.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fs/IniFile.h"
#include "layoutor/Appdir.h"
#include "layoutor/DForm.h"
#include "layoutor/PrintHook.h"
#include "layoutortesting/CompositionBook.h"
#include "layoutortesting/HostDouble.h"
#include "layoutortesting/SpectraChart.h"
#include "testing/TempMachineRoot.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
using layoutor::testing::HostDouble;

// Selects which of the two spans a benchmark reports; every iteration goes through both.
enum Phase { Shown, Returned };

void DesignerRun(benchmark::State& state) {
  const testing::TempMachineRoot root;
  const auto chart = layoutor::testing::spectraChart(50, 2000);
  HostDouble *viewer, *comptbl;
  // The plain pointers are for setting up answers, while the ComPtrs own the objects and keep them
  // alive through the loop.
  const com::ComPtr<IDispatch> viewerRef = HostDouble::make(viewer), comptblRef = HostDouble::make(comptbl);
  viewer->answer("ActiveChart", com::Variant(static_cast<IDispatch*>(chart.get())));
  sheet::Book composition;
  layoutor::testing::fillCompositionBook(composition, 20);
  composition.setSheet(3);
  const auto compositionRef = layoutor::testing::dispatchOf(composition);
  comptbl->answer("Comptbl", com::Variant(compositionRef.get()));
  // Written before the loop, so that each run finds the setting and makes the composition box
  // itself.
  fs::IniFile ini;
  ini.set(layoutor::kCompTableSection, "AutoGenerate", "1");
  ini.flush(layoutor::PrintHookIniPath());

  ui::ScriptedDialogs dialogs;
  for (auto _ : state) {
    Clock::time_point start = Clock::now(), closed;
    double shown = 0;
    // Has to be queued before RunDesigner, once per iteration. The callback runs while the form is
    // up: it ends the first span, starts the second and hides the form so that RunDesigner can
    // return.
    dialogs.expectForm("Form1", [&](ui::ModalDialog& form) {
      shown = std::chrono::duration<double>(Clock::now() - start).count();
      closed = Clock::now();
      form.hide();
    });
    layoutor::RunDesigner(viewerRef.get(), comptblRef.get());
    const double returned = std::chrono::duration<double>(Clock::now() - closed).count();
    // Manual timing is needed because one pass holds both spans and only the one chosen by the
    // argument may count.
    state.SetIterationTime(state.range(0) == Shown ? shown : returned);
  }
  state.SetLabel(state.range(0) == Shown ? "to the form shown, goal <= 500 ms" : "close to return, goal <= 500 ms");
}
BENCHMARK(DesignerRun)
    ->Arg(Shown)
    ->Arg(Returned)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

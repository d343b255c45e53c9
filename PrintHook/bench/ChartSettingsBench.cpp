// Capture, save, load and apply of the whole settings tree on a chart of 50 series of
// 2,000 points. Goal: at most 20 ms for the four together.
#include <benchmark/benchmark.h>

#include "layoutor/PropSettings.h"
#include "layoutortesting/SpectraChart.h"
#include "testing/TempMachineRoot.h"

namespace {

void CaptureSaveLoadApply(benchmark::State& state) {
  const testing::TempMachineRoot root;
  const auto chart = layoutor::testing::spectraChart(50, 2000);
  const auto path = root.path() / "PlotwisePrintHook.ini";
  for (auto _ : state) {
    PH_PropSettings::TChartSettings captured;
    captured.CaptureFrom(chart.get(), true);
    std::filesystem::remove(path);
    captured.SaveFile(path);
    PH_PropSettings::TChartSettings loaded;
    loaded.LoadFile(path);
    loaded.ApplyTo(chart.get());
  }
  state.SetLabel("goal <= 20 ms");
}
BENCHMARK(CaptureSaveLoadApply)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

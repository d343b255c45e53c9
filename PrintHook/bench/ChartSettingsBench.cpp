// Capture, save, load and apply of the whole settings tree on a chart of 50 series of
// 2,000 points. Goal: at most 20 ms for the four together.
#include <benchmark/benchmark.h>

#include "chart/Automation.h"
#include "layoutor/PropSettings.h"
#include "testing/TempMachineRoot.h"

namespace {

void CaptureSaveLoadApply(benchmark::State& state) {
  const testing::TempMachineRoot root;
  auto chart = chart::chartAutomation(std::make_shared<chart::Chart>());
  for (int s = 0; s < 50; ++s) {
    LONG index = 0;
    chart->AddSeries(scFastLine, &index);
    com::ComPtr<ISeries> series;
    chart->get_Series(index, series.out());
    for (int i = 0; i < 2000; ++i) {
      LONG point = 0;
      series->AddXY(i * 0.05, (s + 1) * 100.0 + i % 37, com::Bstr(), chart::clTeeColor, &point);
    }
  }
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

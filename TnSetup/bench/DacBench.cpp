// What the DAC calibration costs: one pass (two copper spectra on the virtual clock, their
// search and fit) in wall time, and the search and fit of one 128-point spectrum.
#include <benchmark/benchmark.h>

#include "SampleBench.h"

namespace setup_test {
namespace {

void BM_DacPass(benchmark::State& state) {
  SampleBench bench("Cu");
  for (auto _ : state) {
    // The instrument is as configured: one pass measures both lines and ends.
    bench.withClock([&] { bench.form().BtnDACStart().click(); });
    if (!bench.form().MemoDAC().toPlainText().endsWith("DAC calibration completed")) {
      state.SkipWithError("the pass did not complete");
      break;
    }
  }
  state.SetLabel("goal <= 1 s wall time per pass");
}
BENCHMARK(BM_DacPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FitCalibrationPeaks(benchmark::State& state) {
  SampleBench bench("Cu");
  setup::TScanParams params;
  params.scanned = true;
  params.windowWidth = 20;
  params.npts = 128;
  params.resolutionIndex = 2;
  params.dwell = 200;
  params.xrayMustOperate = true;
  params.lowBe = 112;
  params.timeOrScans = 2;
  bench.withClock([&] {
    bench.form().AcquireCalibrationSpectrum(params, setup::TSpControllerForm::Calibration::DAC);
    bench.form().ReturnToIdle();
  });
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        setup::FitCalibrationPeaks(bench.form(), *engine, setup::TSpControllerForm::Calibration::DAC));
  state.SetLabel("goal <= 20 ms for 128 points");
}
BENCHMARK(BM_FitCalibrationPeaks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace setup_test

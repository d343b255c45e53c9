// What the detector-width calibration costs in wall time on the virtual clock: one Au 4f
// doublet measurement (acquisition, search, fit, choice) and the whole procedure with the
// sheet's default times.
#include <benchmark/benchmark.h>

#include "SampleBench.h"

namespace setup_test {
namespace {

// Resolution 2's detector 8 eV wide, enough for the search to find both lines of the gold
// doublet in an unscanned spectrum.
void widenResolution2() {
  registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Configuration))
      .writeString("DetWidthRes2", "8");
  auto detector = registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(controller::ConfigKey::Detector));
  const sim::InstrumentSettings fresh;
  for (int res = 1; res <= 5; ++res)
    detector.writeString("DetConstantsRes" + std::to_string(res),
                         "0,0," + std::to_string(res == 2 ? 8.0 / 128 : fresh.channelCoefficients[res - 1][2]));
}

void BM_AuDoubletMeasurement(benchmark::State& state) {
  SampleBench bench("Au", widenResolution2);
  for (auto _ : state) {
    // Resolution 3's width measurement: 40 s unscanned around the doublet.
    setup::TScanParams params;
    params.centerBe = 85.82;
    params.windowWidth = 20;
    params.npts = 128;
    params.timeOrScans = 40;
    params.resolutionIndex = 2;
    params.xrayMustOperate = true;
    params.xraySelection = XRay400;
    double be4f7 = 0, be4f5 = 0;
    bench.withClock([&] { bench.form().MeasureAuDoublet(params, be4f7, be4f5); });
    if (std::abs(be4f5 - be4f7 - 3.68) > 0.1) {
      state.SkipWithError("the doublet was not found");
      break;
    }
  }
  state.SetLabel("goal <= 300 ms wall time per measurement");
}
BENCHMARK(BM_AuDoubletMeasurement)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DetectorWidthProcedure(benchmark::State& state) {
  SampleBench bench("Au", widenResolution2);
  for (auto _ : state) {
    // The instrument is as configured: one measurement and one scan per resolution.
    bench.withClock([&] { bench.form().BtnDtWdStart().click(); });
    if (bench.form().abortFlag) {
      state.SkipWithError("the procedure did not complete");
      break;
    }
  }
  state.SetLabel("goal <= 10 s wall time for the procedure");
}
BENCHMARK(BM_DetectorWidthProcedure)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace setup_test

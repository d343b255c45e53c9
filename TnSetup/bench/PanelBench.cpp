// What the control panel's live updates cost: a poll's new points into a long run, and the
// completion of a single detector read.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "ControlForm.h"
#include "testing/TempMachineRoot.h"

namespace setup_test {
namespace {

// 500 new points into a run of 2,000, at a new place each time: chart, sheet and record.
void BM_PollNewPoints(benchmark::State& state) {
  static testing::TempMachineRoot root;
  setup::TSpControllerForm form;
  setup::TScanParams run;
  run.npts = 2000;
  form.LoadScanRecord(run);
  form.PrepareSpectrumDisplay(100, 0.5, run.npts);
  std::vector<LONG> values(500);
  std::iota(values.begin(), values.end(), 1);
  LONG start = 0;
  for (auto _ : state) {
    form.StoreNewPoints(values.data(), static_cast<LONG>(values.size()), start);
    start = (start + 500) % run.npts;
  }
  state.SetLabel("goal <= 10 ms, a 25th of the 250 ms tick");
}
BENCHMARK(BM_PollNewPoints)->Unit(benchmark::kMillisecond);

void BM_DetectorReadComplete(benchmark::State& state) {
  static testing::TempMachineRoot root;
  setup::TSpControllerForm form;
  form.PrepareSpectrumDisplay(270, 0.1, 128);
  std::vector<LONG> counts(128);
  std::iota(counts.begin(), counts.end(), 100);
  const com::Variant buffer = com::Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
  LONG readId = 0;
  for (auto _ : state) form.DetectorReadComplete(S_OK, buffer, ++readId);
  state.SetLabel("goal <= 2 ms for 128 channels");
}
BENCHMARK(BM_DetectorReadComplete)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace setup_test

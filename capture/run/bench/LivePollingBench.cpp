// Goal: one tick of a scanned accumulation into a 10,000-point spectrum of the viewer control,
// the recovery file rewritten, in at most 20 ms (the ticks come every 200 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "acqdrvtesting/FreshParameters.h"
#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "controllercore/CoefficientRegistry.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/SimulatedDriver.h"
#include "testing/TempMachineRoot.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornrun/RunSession.h"
#include "vornruntesting/SessionSetUp.h"
#include "vornruntesting/TimedAcquisition.h"
#include "vornruntesting/RecordingRunWindow.h"

namespace {

constexpr double kWidth = 999.9;
constexpr double kStep = 0.1;

// The viewer control by ProgID for the members a tick pushes data through; the header values
// it records.
class ViewerControl final : public vorncore::testing::RecordingViewerControl {
 public:
  // The dataset is fetched from the control that receives UpData, so what the bench later puts
  // into the spectrum lands in the one the ticks update.
  ViewerControl() : control_(com::createObject<IDispatch>("VornViewer.ViewCtl")) {
    com::callMethod(control_.get(), "NewSpectrum");
    spectrum = com::ComPtr<IDispatch>(com::getProperty(control_.get(), "CSpectrum").pdispVal).query<ISpectrumDataset>();
  }
  double UpData(const std::vector<long>& buf, long start, long cnt) override {
    ++upDataCalls;
    // The entire buffer is copied into a new array on every call, whatever start and cnt say, so
    // at 10,000 points this copy is part of the measured tick.
    com::Variant counts =
        com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(buf.begin(), buf.end())).Detach());
    com::Variant first(start), count(cnt);
    return com::callMethod(control_.get(), "UpData",
                           {com::Variant::byRef(&counts), com::Variant::byRef(&first), com::Variant::byRef(&count)})
        .toDouble();
  }
  // Does nothing, so an in-place save that a tick asks for adds no document write to the measured
  // time.
  void saveCDocInPlace(bool) override {}
  long upDataCalls = 0;

 private:
  com::ComPtr<IDispatch> control_;
};

void BM_ScannedTick(benchmark::State& bench) {
  ::testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  controller::InitializeFromRegistry(true);
  controller::SaveDetectorCoefficients();
  controller::SimulatedDriver driver;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  // ViewerControl creates its control by ProgID in its constructor, so the registrations have to
  // come before it.
  com::registerServerLibrary(VIEWER_LIBRARY);
  ViewerControl viewer;
  vornrun::testing::RecordingRunWindow window;
  vorncore::testing::RecordingDocumentControl document;
  vorncore::testing::RecordingScript script;
  vorncore::ProgramDatabases databases;
  vornrun::RunState unused;
  // Needed only to construct the session: no script row is run here, the accumulation is started
  // directly through the polling.
  vornrun::testing::TimedAcquisition rows(unused, 1);
  vornrun::RunSession run({window, viewer, document, script, databases}, rows);
  vornrun::testing::SessionSetUp setUp(run);
  // Must be set before RunScanned, which needs a controller; the instrument makes one through this
  // function when it holds none.
  setUp.instrument().makeController = [] {
    return com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
  };
  auto& state = setUp.state();
  auto& polling = run.polling();
  polling.RunScanned(false, false, false, 100, kWidth, 1000, 2, kStep);
  // 999.9 / 0.1 + 1 gives 10,000 points. Rounding matters because neither number is exact in
  // binary, and plain truncation could lose the last point.
  const long points = std::lround(kWidth / kStep + 1);
  state.LiveBuffer.assign(static_cast<std::size_t>(points), 0);
  viewer.spectrum->put_Data(com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(points, 0)).Detach()));
  viewer.spectrum->put_IsScanned(VARIANT_TRUE);
  state.nscans = 1000;
  state.AcquisitionActive = true;
  // RunScanned leaves arming this timer to its caller. The ticks themselves are direct calls of
  // ScannedTimer_Timer below.
  polling.ScannedTimer.setEnabled(true);
  polling.ScannedTimer.setInterval(0);
  // The analyzer settles before the first counts come.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // These ticks are untimed and end with the first UpData, which keeps the work done once for the
  // first counts out of the measurement. The deadline stops the wait after 120 s.
  while (viewer.upDataCalls == 0 && std::chrono::steady_clock::now() < settled) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    polling.ScannedTimer_Timer();
  }
  // The settling calls must not enter the per-tick counter.
  viewer.upDataCalls = 0;
  for (auto _ : bench) {
    // The controller's reads come in as they would between two ticks.
    bench.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    viewer.clearCalls();
    window.calls.clear();
    bench.ResumeTiming();
    polling.ScannedTimer_Timer();
  }
  // A value of 1 means each measured tick delivered counts; 30 calls in 40 ticks would give 0.75,
  // so some ticks had nothing new to push and make the mean time look better.
  bench.counters["UpData per tick"] = static_cast<double>(viewer.upDataCalls) / bench.iterations();
  run.controls().AbortScan();
  controller::endSpectrometerController();
  bench.SetLabel("10,000 points; goal: <= 20 ms per tick");
}
// The count is fixed because the library otherwise chooses it from the timed part alone, which
// leaves out the 200 ms sleeps. Forty iterations already wait 8 s.
BENCHMARK(BM_ScannedTick)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

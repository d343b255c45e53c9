// The V1 Curves page on the virtual clock: the built-in RES 4 pair (31 points of 10 s at a
// 100 ms dwell, 3,100 single reads) in wall time, and one point of a reviewed curve with its
// chart repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <atomic>
#include <thread>

#include "ControlForm.h"
#include "V1Manager.h"
#include "V1Sheet.h"
#include "chart/ChartWidget.h"
#include "com/Dispatch.h"
#include "controller/ControllerEnd.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/Synch.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "ui/PageControl.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace setup_test {
namespace {

void prepareMachineRoot() {
  static testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  controller::InitializeFromRegistry(true);
}

// Moves the virtual clock on while `call` runs; the end is awaited in the kernel, where the
// clock sees the waiting thread.
void withClockRunning(kernel::VirtualClock& clock, const std::function<void()>& call) {
  std::atomic<bool> done = false;
  HANDLE stopped = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread ticker([&] {
    while (!done) clock.advance(10);
    SetEvent(stopped);
  });
  call();
  done = true;
  WaitForSingleObject(stopped, INFINITE);
  ticker.join();
  CloseHandle(stopped);
}

void BM_RunRes4Pair(benchmark::State& state) {
  prepareMachineRoot();
  kernel::VirtualClock clock(1000);
  ui::ScriptedDialogs dialogs;
  {
    controller::SimulatedDriver driver;
    auto controller = com::createObject<ISpectrometerController>("TarnexController.SpectrometerController");
    {
      // Released at once: a held sub-object is locked for every other client.
      com::ComPtr<IDetector> detector;
      controller->GetDetector(detector.out());
      detector->put_DwellTime(100);
    }
    auto form = std::make_unique<setup::TSpControllerForm>();
    form->SetController(controller.get());
    std::int64_t points = 0;
    for (auto _ : state) {
      withClockRunning(clock, [&] { form->V1ParamsBook().clickObject(setup::BT_Run); });
      points += form->V1Manager().Curve(3, 0).PointCount() + form->V1Manager().Curve(3, 1).PointCount();
    }
    if (points == 0) state.SkipWithError(form->MemoV1().toPlainText().toStdString().c_str());
    state.counters["points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
    withClockRunning(clock, [&] {
      form.reset();
      controller = nullptr;
      controller::endSpectrometerController();
    });
  }
  state.SetLabel("goal <= 5 s");
}
BENCHMARK(BM_RunRes4Pair)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CurvePointWithRepaint(benchmark::State& state) {
  prepareMachineRoot();
  setup::TSpControllerForm form;
  form.resize(1000, 700);
  form.show();
  form.PageControl1().setCurrentIndex(setup::TSpControllerForm::PageV1Curves);
  QApplication::processEvents();
  auto& manager = form.V1Manager();
  setup::TV1Curve& curve = manager.Curve(0, 0);
  curve.Initialize(84, 700, 875, 25);
  curve.Counts = {1000};
  for (auto _ : state) {
    bool abort = false;
    manager.CurvePoint(curve, 0, 1000, abort);
    form.ChartV1().repaint();
  }
  state.SetLabel("goal <= 2 ms");
}
BENCHMARK(BM_CurvePointWithRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace setup_test

// The viewer control as a host has it: made by ProgID in a host window shown on the offscreen
// platform, reached by member names with by-reference arguments, and its chart painted by Qt's
// event loop after every call. With 1, 50 and 200 spectra shown: one 100-point block of live
// counts into a 2,000-point spectrum, also with the scan marker set before each block as the
// acquisition program sets it; and spectra added one by one, the events run after each add or
// once after the last, timed until the chart shows the last one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "Installation.h"
#include "chart/ChartWidget.h"
#include "com/Com.h"
#include "testing/TempMachineRoot.h"
#include "ui/HostedControls.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr LONG kPoints = 2000;
constexpr LONG kBlock = 100;

Variant countsOf(const std::vector<LONG>& counts) {
  return Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

std::vector<LONG> spectrumCounts() {
  std::vector<LONG> counts(kPoints);
  for (LONG i = 0; i < kPoints; ++i) counts[i] = 1000 + (i * 37) % 500;
  return counts;
}

// Paint events that reached a chart of the window.
class ChartPaints : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && dynamic_cast<chart::ChartWidget*>(watched)) {
      ++count;
      if (waiting_) waiting_->quit();
    }
    return false;
  }
  // Runs Qt's events until the next paint of a chart, for at most five seconds.
  void waitForNext() {
    QEventLoop loop;
    waiting_ = &loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    waiting_ = nullptr;
  }

  int count = 0;

 private:
  QEventLoop* waiting_ = nullptr;
};

class HostedViewer {
 public:
  HostedViewer() {
    viewer::bench::install();
    host_ = std::make_unique<ui::ControlHost>("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>());
    host_->resize(1000, 700);
    host_->show();
    if (!QTest::qWaitForWindowExposed(host_.get())) throw std::runtime_error("the host window is not shown");
    QApplication::processEvents();
    QApplication::instance()->installEventFilter(&paints);
  }
  ~HostedViewer() { QApplication::instance()->removeEventFilter(&paints); }

  IDispatch* viewer() const { return host_->control(); }

  // A spectrum of the counts, added to the document and shown, as a host adds one.
  void addSpectrum(const std::vector<LONG>& counts, double lowBe, double step) const {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", countsOf(counts));
    putProperty(spectrum.get(), "LowBe", Variant(lowBe));
    putProperty(spectrum.get(), "DBe", Variant(step));
    putProperty(spectrum.get(), "IsScanned", Variant(true));
    Variant dataset(spectrum.get()), persist("P");
    callMethod(viewer(), "AddSpecObj", {Variant::byRef(&dataset), Variant::byRef(&persist)});
    callMethod(viewer(), "HookupSpec");
    putProperty(getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
  }

  static void runEvents() { QApplication::processEvents(); }

  ChartPaints paints;

 private:
  testing::TempMachineRoot root_;
  std::unique_ptr<ui::ControlHost> host_;
};

// `markerEachBlock`: the host sets the scan marker to the same energy before every block, as the
// acquisition program's tick does.
void upDataBlocks(benchmark::State& state, bool markerEachBlock) {
  HostedViewer hosted;
  IDispatch* viewer = hosted.viewer();
  const auto counts = spectrumCounts();
  for (int n = 1; n < state.range(0); ++n) hosted.addSpectrum(counts, 100.0 + n, 0.05);
  putProperty(viewer, "IsScanning", Variant(true));
  callMethod(viewer, "NewSpectrum");
  auto spectrum = getProperty(viewer, "CSpectrum");
  putProperty(spectrum.pdispVal, "Data", countsOf(counts));
  putProperty(spectrum.pdispVal, "LowBe", Variant(100.0));
  putProperty(spectrum.pdispVal, "DBe", Variant(0.05));
  putProperty(spectrum.pdispVal, "IsScanned", Variant(true));
  Variant block = countsOf(std::vector<LONG>(kBlock, 1500));
  Variant first(0L), count(kBlock);
  callMethod(viewer, "UpData", {Variant::byRef(&block), Variant::byRef(&first), Variant::byRef(&count)});
  // The first block binds the spectrum and styles its curve: the drawings that follow are let pass.
  QTest::qWait(500);
  const int paintsBefore = hosted.paints.count;
  LONG start = 0;
  for (auto _ : state) {
    first = Variant(start);
    count = Variant(kBlock);
    if (markerEachBlock) putProperty(viewer, "MarkerLine", Variant(100.0));
    callMethod(viewer, "UpData", {Variant::byRef(&block), Variant::byRef(&first), Variant::byRef(&count)});
    hosted.runEvents();
    start = (start + kBlock) % kPoints;
  }
  const int paints = hosted.paints.count - paintsBefore;
  if (paints < state.iterations())
    state.SkipWithError(
        ("only " + std::to_string(paints) + " blocks of " + std::to_string(state.iterations()) + " were painted")
            .c_str());
  state.counters["paints_per_block"] = static_cast<double>(paints) / static_cast<double>(state.iterations());
  state.SetLabel("goal <= 5 ms whatever the number shown");
}

void UpDataBlock(benchmark::State& state) { upDataBlocks(state, false); }
BENCHMARK(UpDataBlock)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void UpDataBlockUnderTheScanMarker(benchmark::State& state) { upDataBlocks(state, true); }
BENCHMARK(UpDataBlockUnderTheScanMarker)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Spectra added one by one, Qt's events run after each add or, as a host adding them in one go
// has it, once after the last.
void addSpectraOneByOne(benchmark::State& state, bool eventsEach) {
  const auto counts = spectrumCounts();
  const auto spectra = static_cast<int>(state.range(0));
  std::chrono::duration<double> adding{};
  for (auto _ : state) {
    HostedViewer hosted;
    const int paintsBefore = hosted.paints.count;
    const auto start = std::chrono::steady_clock::now();
    int paintsBeforeLast = 0;
    for (int n = 0; n < spectra; ++n) {
      paintsBeforeLast = hosted.paints.count;
      hosted.addSpectrum(counts, 100.0 + n, 0.05);
      if (eventsEach) hosted.runEvents();
    }
    if (!eventsEach) hosted.runEvents();
    // A chart that put its drawing off until its last drawing's time has passed shows the last
    // spectrum then: that wait counts.
    if (hosted.paints.count == paintsBeforeLast) hosted.paints.waitForNext();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    adding += took;
    state.counters["chart_paints"] = hosted.paints.count - paintsBefore;
    if (hosted.paints.count == paintsBefore) state.SkipWithError("the chart was not painted");
  }
  state.counters["ms_per_spectrum"] = 1000 * adding.count() / static_cast<double>(spectra * state.iterations());
  state.SetLabel("goal: linear, the same time per spectrum at every size");
}

void AddSpectraOneByOne(benchmark::State& state) { addSpectraOneByOne(state, true); }
BENCHMARK(AddSpectraOneByOne)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void AddSpectraThenPaint(benchmark::State& state) { addSpectraOneByOne(state, false); }
BENCHMARK(AddSpectraThenPaint)
    ->Arg(1)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

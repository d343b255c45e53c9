// A block of live counts into a 2,000-point spectrum shown among 1, 50 and 200: stored, the
// recovery file written, the curve redrawn and the chart painted; and 1, 50 and 200 spectra
// added one by one, the chart painted after each or once after the last.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>

#include "Surface.h"
#include "ViewerBench.h"
#include "ViewCtlObject.h"
#include "com/Com.h"
#include "com/Module.h"
#include "testing/TempMachineRoot.h"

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

void UpDataBlock(benchmark::State& state) {
  viewer::bench::BenchViewer bench;
  IDispatch* viewer = bench.viewer.get();
  auto& object = bench.object();
  object.surface()->resize(1000, 700);
  object.surface()->show();
  QApplication::processEvents();
  std::vector<LONG> counts(kPoints);
  for (LONG i = 0; i < kPoints; ++i) counts[i] = 1000 + (i * 37) % 500;
  for (int n = 1; n < state.range(0); ++n) bench.addSpectrum(counts, 100.0 + n, 0.05);
  callMethod(viewer, "NewSpectrum");
  auto spectrum = getProperty(viewer, "CSpectrum");
  putProperty(spectrum.pdispVal, "Data", countsOf(counts));
  putProperty(spectrum.pdispVal, "LowBe", Variant(100.0));
  putProperty(spectrum.pdispVal, "DBe", Variant(0.05));
  putProperty(spectrum.pdispVal, "IsScanned", Variant(true));
  callMethod(getProperty(spectrum.pdispVal, "ObjectRef").pdispVal, "DataUpdate");
  object.surface()->graph1().repaint();
  Variant block = countsOf(std::vector<LONG>(kBlock, 1500));
  LONG start = 0;
  for (auto _ : state) {
    Variant first(start), count(kBlock);
    callMethod(viewer, "UpData", {Variant::byRef(&block), Variant::byRef(&first), Variant::byRef(&count)});
    object.surface()->graph1().repaint();
    start = (start + kBlock) % kPoints;
  }
  state.counters["layer_draws"] = object.surface()->graph1().layerDraws();
  state.SetLabel("goal <= 5 ms whatever the number shown");
}
BENCHMARK(UpDataBlock)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Spectra added one by one, the chart painted after each or, as a host adding them in one go
// has it, once after the last.
void addSpectraOneByOne(benchmark::State& state, bool paintEach) {
  std::vector<LONG> counts(kPoints);
  for (LONG i = 0; i < kPoints; ++i) counts[i] = 1000 + (i * 37) % 500;
  std::chrono::duration<double, std::milli> adding{};
  for (auto _ : state) {
    viewer::bench::BenchViewer bench;
    bench.object().surface()->resize(1000, 700);
    bench.object().surface()->show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < state.range(0); ++n) {
      bench.addSpectrum(counts, 100.0 + n, 0.05);
      if (paintEach) bench.object().surface()->graph1().repaint();
    }
    if (!paintEach) bench.object().surface()->graph1().repaint();
    adding += std::chrono::steady_clock::now() - start;
    state.counters["layer_draws"] = bench.object().surface()->graph1().layerDraws();
  }
  state.counters["ms_per_spectrum"] = adding.count() / static_cast<double>(state.range(0) * state.iterations());
  state.SetLabel("goal: linear, the same time per spectrum at every size");
}

void AddSpectraOneByOne(benchmark::State& state) { addSpectraOneByOne(state, true); }
BENCHMARK(AddSpectraOneByOne)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

void AddSpectraThenPaint(benchmark::State& state) { addSpectraOneByOne(state, false); }
BENCHMARK(AddSpectraThenPaint)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

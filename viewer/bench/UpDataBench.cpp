// A block of live counts into a 2,000-point spectrum shown beside 49 others: stored, the
// recovery file written, the curve redrawn and the chart painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "Surface.h"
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
  testing::TempMachineRoot root;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  auto viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
  auto& object = *static_cast<viewer::ViewCtlObject*>(com::ComPtr<IDispatch>(viewer).query<_ViewCtl>().get());
  object.surface()->resize(1000, 700);
  object.surface()->show();
  std::vector<LONG> counts(kPoints);
  for (LONG i = 0; i < kPoints; ++i) counts[i] = 1000 + (i * 37) % 500;
  for (int n = 0; n < 50; ++n) {
    callMethod(viewer.get(), "NewSpectrum");
    auto spectrum = getProperty(viewer.get(), "CSpectrum");
    putProperty(spectrum.pdispVal, "Data", countsOf(counts));
    putProperty(spectrum.pdispVal, "LowBe", Variant(100.0 + n));
    putProperty(spectrum.pdispVal, "DBe", Variant(0.05));
    putProperty(spectrum.pdispVal, "IsScanned", Variant(true));
    callMethod(getProperty(spectrum.pdispVal, "ObjectRef").pdispVal, "DataUpdate");
  }
  Variant block = countsOf(std::vector<LONG>(kBlock, 1500));
  LONG start = 0;
  for (auto _ : state) {
    Variant first(start), count(kBlock);
    callMethod(viewer.get(), "UpData", {Variant::byRef(&block), Variant::byRef(&first), Variant::byRef(&count)});
    object.surface()->graph1().repaint();
    start = (start + kBlock) % kPoints;
  }
  state.SetLabel("goal <= 20 ms (a tenth of the 200 ms poll)");
}
BENCHMARK(UpDataBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

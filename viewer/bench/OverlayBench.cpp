// A pointer move over the viewer's chart with 50 spectra, 50 labels, 20 element-line marks
// and a Shirley marked area: only the after-draw layer is drawn again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "Surface.h"
#include "ViewerBench.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;
using viewer::bench::objectOf;

constexpr int kSpectra = 50;
constexpr int kMarks = 20;

void PointerMoveWithOverlays(benchmark::State& state) {
  const viewer::bench::BenchViewer bench;
  const auto& viewer = bench.viewer;
  auto& object = bench.object();
  object.surface()->resize(1200, 800);
  std::vector<LONG> counts;
  // The top is 100 + 3000 = 3100 at index 100, or 280 + 100 * 0.1 = 290: the very point the labels
  // below are given first.
  for (int i = 0; i < 201; ++i) counts.push_back(std::lround(100 + 3000 * std::exp(-std::pow((100 - i) / 7.0, 2))));
  // Declared outside the loop because the last spectrum added becomes the current one.
  com::ComPtr<IDispatch> spectrum;
  for (int n = 0; n < kSpectra; ++n) {
    spectrum = bench.addSpectrum(counts, 280.0, 0.1);
    bench.addLabel(spectrum.get(), 290.0, 3100, 288.0 + n * 0.05, 3300);
  }
  putProperty(viewer.get(), "CSpectrum", Variant(spectrum.get()));
  const Variant chart = getProperty(viewer.get(), "miGSControl");
  auto marks = com::createObject<IDispatch>("VornViewer.DataMark");
  putProperty(marks.get(), "GSControl", chart);
  putProperty(marks.get(), "cdoc", Variant(viewer.get()));
  // The marks stand at 281 to 300, inside the range of 280 to 300 that the spectra cover.
  for (int m = 0; m < kMarks; ++m) {
    auto mark = com::createObject<IDispatch>("VornViewer.MarkDef");
    putProperty(mark.get(), "Be", Variant(281.0 + m));
    putProperty(mark.get(), "sens", Variant(1.0 + m));
    callMethod(objectOf(getProperty(marks.get(), "MarkCol")).get(), "Add", {Variant(mark.get())});
  }
  auto link = com::createObject<IDispatch>("VornViewer.Dlink");
  putProperty(link.get(), "GSControl", chart);
  putProperty(link.get(), "cdoc", Variant(viewer.get()));
  putProperty(link.get(), "bgtype", Variant(short{2}));
  // Two calls give the two ends of the area, 6 to either side of the peak at 290. The arguments go
  // by reference, so each call gets fresh variables.
  for (double end : {296.0, 284.0}) {
    Variant x(end), y(0.0);
    callMethod(link.get(), "NewX", {Variant::byRef(&x), Variant::byRef(&y)});
  }
  putProperty(link.get(), "Visible", Variant(true));

  chart::ChartWidget& widget = object.surface()->graph1();
  widget.resize(1200, 800);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  // This first drawing fills the series layer before its count is taken; otherwise the first timed
  // move would have to draw it and the check after the loop would fail.
  widget.render(&image);
  const auto drawsBefore = widget.layerDraws();
  double x = 200;
  for (auto _ : state) {
    object.spectrumChart().mouseMove(0, {x, 300});
    // One pixel a move, from 200 to 1001, then back to 200.
    x = x > 1000 ? 200 : x + 1;
    widget.render(&image);
  }
  // An unchanged count proves that the moves left the series layer alone; a fast time by itself
  // would not show that.
  if (widget.layerDraws() != drawsBefore) state.SkipWithError("the series layer was drawn again");
  state.SetLabel("goal <= 5 ms (the chart layer's pointer move)");
}
BENCHMARK(PointerMoveWithOverlays)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// One pointer move in area mode over a 10,000-point spectrum with 200 labels: the hover test
// over the labels, the mark's ends and nib, and the drawing of the overlays again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "Surface.h"
#include "ViewerBench.h"

namespace {

constexpr int kPoints = 10000;
constexpr int kLabels = 200;

void AreaModePointerMove(benchmark::State& state) {
  const viewer::bench::BenchViewer bench;
  auto& object = bench.object();
  object.surface()->resize(1200, 800);
  std::vector<LONG> counts;
  for (int i = 0; i < kPoints; ++i)
    counts.push_back(std::lround(100 + 3000 * std::exp(-std::pow((kPoints / 2 - i) / 300.0, 2))));
  auto spectrum = bench.addSpectrum(counts, 200.0, 0.01);
  for (int n = 0; n < kLabels; ++n)
    bench.addLabel(spectrum.get(), 205.0 + n * 0.45, 200, 205.0 + n * 0.45, 400 + 10 * n);
  com::putProperty(bench.viewer.get(), "CSpectrum", com::Variant(spectrum.get()));
  std::string area = "A";
  object.viewModeLogic().switchTo(area);

  chart::ChartWidget& widget = object.surface()->graph1();
  widget.resize(1200, 800);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);
  // A mark dragged along the curve, then the pointer moving over the chart.
  chart::Chart& chart = object.spectrumChart();
  const double y = chart.series(0).calcYPos(100);
  chart.mouseDown(1, 0, {400, y});
  chart.mouseMove(0, {400, y});
  chart.mouseMove(0, {700, y});
  chart.mouseUp(1, 0, {700, y});
  widget.render(&image);
  double x = 200;
  for (auto _ : state) {
    chart.mouseMove(0, {x, 300});
    x = x > 1000 ? 200 : x + 1;
    widget.render(&image);
  }
  state.SetLabel("goal <= 5 ms (one move in area mode: hover and overlay redraw)");
}
BENCHMARK(AreaModePointerMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

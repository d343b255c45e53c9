// Drawing 50 spectra of 10,000 points at 1200 x 800: a full repaint, a repaint of the
// after-draw layer alone (a mouse move), one point appended to a live series, SVG export;
// the resident size after ten print previews; a chart whose settings ask for 2147483646
// minor ticks, on screen and on a page at 600 dots per inch.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <fstream>

#include "chart/ChartWidget.h"
#include "chart/Outputs.h"
#include "chart/QtCanvas.h"

namespace {

using namespace chart;

constexpr int kSeries = 50;
constexpr int kPoints = 10000;
const RectF kBounds{0, 0, 1200, 800};

void fill(Chart& chart) {
  chart.aspect.change([](Aspect& a) { a.view3D = false; });
  for (int k = 0; k < kSeries; ++k) {
    Series& s = chart.addSeries(scFastLine);
    for (int i = 0; i < kPoints; ++i) s.addXY(i * 0.1, 1000 + k * 50 + 400 * std::sin(i * 0.01 + k));
  }
}

void counters(benchmark::State& state, const char* goal) {
  state.SetLabel(goal);
  state.counters["points"] = kSeries * kPoints;
}

void FullRepaint(benchmark::State& state) {
  Chart chart;
  fill(chart);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    chart.draw(canvas, kBounds);
  }
  counters(state, "goal <= 40 ms");
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void HugeMinorTickCount(benchmark::State& state) {
  Chart chart;
  chart.aspect.change([](Aspect& a) { a.view3D = false; });
  Series& s = chart.addSeries(scFastLine);
  for (int i = 0; i < 1000; ++i) s.addXY(280 + i * 0.02, 1000 + 400 * std::sin(i * 0.05));
  for (Axis* axis : {&chart.leftAxis(), &chart.bottomAxis()})
    axis->settings.change([](AxisSettings& a) {
      a.minorTickCount = 2147483646;
      a.minorGrid.visible = true;
    });
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    chart.draw(canvas, RectF{0, 0, static_cast<double>(width), static_cast<double>(height)});
  }
  state.SetLabel("goal < 1 s (was about 100 s an axis)");
}
BENCHMARK(HugeMinorTickCount)->Args({1200, 800})->Args({6600, 4600})->Unit(benchmark::kMillisecond)->Iterations(3);

// The widget keeps the series layer; a move of the mouse draws the tracker over it.
void MouseMoveRepaint(benchmark::State& state) {
  ChartWidget widget;
  fill(widget.chart());
  widget.resize(1200, 800);
  Chart& chart = widget.chart();
  chart.afterDraw.add([&chart](ChartCanvas& canvas) {
    const double x = chart.mousePosition().x;
    canvas.setPen(Pen{});
    canvas.lineWithZ(x, 100, x, 140, 8);
  });
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);
  double x = 200;
  for (auto _ : state) {
    chart.mouseMove(0, {x, 300});
    x = x > 1000 ? 200 : x + 1;
    widget.render(&image);
  }
  if (widget.layerDraws() != 1) state.SkipWithError("the series layer was drawn again");
  counters(state, "goal <= 5 ms");
}
BENCHMARK(MouseMoveRepaint)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void AppendPointToLiveSeries(benchmark::State& state) {
  Chart chart;
  fill(chart);
  Series& live = chart.series(0);
  double x = kPoints * 0.1;
  for (auto _ : state) live.addXY(x += 0.1, 1000);
  counters(state, "goal: independent of the points held");
}
BENCHMARK(AppendPointToLiveSeries)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void SvgExport(benchmark::State& state) {
  Chart chart;
  fill(chart);
  for (auto _ : state) benchmark::DoNotOptimize(chartSvg(chart, QSize(1200, 800)).size());
  counters(state, "goal <= 500 ms");
}
BENCHMARK(SvgExport)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Resident size in megabytes.
double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Ten print previews of the chart at 1200 x 800, each opened, drawn and closed; the
// preview's pages are freed when it closes.
void TenPrintPreviews(benchmark::State& state) {
  Chart chart;
  fill(chart);
  const double before = residentMb();
  double peak = before;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      ui::PrintPreview preview("Vorn Previewer", [&](ui::PrintJob& job) { printChart(chart, job, QSize(1200, 800)); });
      preview.runModal([&] {
        peak = std::max(peak, residentMb());
        preview.hide();
      });
    }
  }
  state.counters["resident_mb_before"] = before;
  state.counters["resident_mb_open"] = peak;
  state.counters["resident_mb_after"] = residentMb();
  state.SetLabel("goal: after ten previews resident size within 50 MB of before");
}
BENCHMARK(TenPrintPreviews)->Unit(benchmark::kMillisecond)->Iterations(1);

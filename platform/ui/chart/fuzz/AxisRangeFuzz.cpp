// Hostile axis ranges, set or taken from the data: each input gives both axes' limits (or
// automatic ones over the points it gives), an increment, a label format and the chart's size;
// every drawing ends with no more labels than the axes have pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "testing/FuzzInput.h"

namespace {

using Input = testing::FuzzInput;

const char* const kFormats[] = {"", "#,##0.###", "0.00E+00", "####0.#", "0%"};

void setUp(Input& in, chart::Axis& axis) {
  const double low = in.value<double>(), high = in.value<double>(), increment = in.value<double>();
  const std::uint8_t options = in.byte();
  axis.settings.change([&](chart::AxisSettings& a) {
    a.setAutomatic(options & 1);
    if (!(options & 1)) {
      a.minimum = low;
      a.maximum = high;
    }
    a.increment = options & 2 ? increment : 0;
    a.inverted = options & 4;
    a.labels.angle = options & 8 ? 90 : 0;
    a.labels.valueFormat = kFormats[(options >> 4) % std::size(kFormats)];
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  chart::Chart chart;
  chart::Series& s = chart.addSeries(chart::scFastLine);
  for (int n = in.byte() % 8; n > 0; --n) {
    const double x = in.value<double>();
    s.addXY(x, in.value<double>());
  }
  setUp(in, chart.bottomAxis());
  setUp(in, chart.leftAxis());
  const double width = 1 + in.byte() % 64 * 32, height = 1 + in.byte() % 64 * 32;
  chart::testing::RecordingCanvas canvas;
  chart.draw(canvas, chart::RectF{0, 0, width, height});
  // Labels, the title and the legend: never more than the pixels along both axes.
  if (canvas.ofKind("text").size() > static_cast<std::size_t>(width + height) + 16) std::abort();
  return 0;
}

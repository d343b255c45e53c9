#include "SignatureChart.h"

#include "vorninstrument/Signature.h"

namespace vorninstrument {

chart::Series& addCurve(chart::Chart& chart, chart::Colour colour) {
  auto& series = chart.addSeries(chart::scLine);
  series.style.change([&](chart::SeriesStyle& style) { style.colour = colour; });
  return series;
}

void chartFile(chart::Series& series, const std::filesystem::path& path) {
  double x = 1;
  for (double value : readSignature(path)) series.addXY(x++, value);
}

}  // namespace vorninstrument

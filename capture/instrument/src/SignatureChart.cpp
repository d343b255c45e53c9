/*
 * Builds the two-dimensional chart of the signature windows and fills its line series from
 * signature files. A window creates the chart, adds a curve for each file or capture and then
 * loads the points.
 */
#include "SignatureChart.h"

#include "vorninstrument/Signature.h"

namespace vorninstrument {

chart::ChartWidget* signatureChart(QWidget* parent, const char* name, QRect place, bool legend) {
  auto* widget = new chart::ChartWidget(parent);
  widget->setObjectName(name);
  widget->setGeometry(place);
  auto& chart = widget->chart();
  chart.legend.change([&](chart::Legend& shown) { shown.visible = legend; });
  chart.header.change([](chart::Titles& titles) { titles.visible = false; });
  chart.aspect.change([](chart::Aspect& aspect) { aspect.view3D = false; });
  return widget;
}

chart::Series& addCurve(chart::Chart& chart, chart::Colour colour) {
  auto& series = chart.addSeries(chart::scLine);
  series.style.change([&](chart::SeriesStyle& style) { style.colour = colour; });
  return series;
}

// A file that cannot be opened reads as no values, so its series simply stays empty.
void chartFile(chart::Series& series, const std::filesystem::path& path) {
  double x = 1;
  for (double value : readSignature(path)) series.addXY(x++, value);
}

}  // namespace vorninstrument

/*
 * Turns one chart series into a vertical line from zero to the top of the left axis. on() ties a
 * marker to a chart and a series index, newX() rewrites that series, and after release() newX()
 * does nothing.
 */
#include "MarkerObject.h"

#include <vector>

#include "chart/Chart.h"

namespace viewer {

com::ComPtr<MarkerObject> MarkerObject::on(std::shared_ptr<chart::Chart> chart, SHORT seriesIndex) {
  auto marker = com::make<MarkerObject>();
  marker->chart_ = std::move(chart);
  marker->grapharray_ = seriesIndex;
  return marker;
}

void MarkerObject::release() {
  grapharray_ = 0;
  chart_.reset();
}

double MarkerObject::dataX() { return dataX_; }
void MarkerObject::setDataX(double value) { dataX_ = value; }
bool MarkerObject::visible() { return visible_; }
void MarkerObject::setVisible(bool value) { visible_ = value; }
SHORT MarkerObject::grapharray() { return grapharray_; }
void MarkerObject::setGrapharray(SHORT value) { grapharray_ = value; }

com::Variant MarkerObject::newX(const VARIANT& newGPoint) {
  // Index 0 stands for no series here, and the upper test catches an index the chart no longer
  // has.
  if (grapharray_ <= 0 || !chart_ || static_cast<std::size_t>(grapharray_) >= chart_->seriesCount()) return {};
  const double x = com::Variant(newGPoint).toDouble();
  chart::Series& line = chart_->series(static_cast<std::size_t>(grapharray_));
  // Visibility reaches the series only here, so a changed visible_ shows at the next newX().
  line.style.change([&](chart::SeriesStyle& style) { style.active = visible_; });
  const double top = chart_->leftAxis().maximum();
  // A line already there is not drawn again.
  if (line.xValues() == std::vector<double>{x, x} && line.yValues() == std::vector<double>{0, top}) return {};
  // For x = 285 and an axis maximum of 1000 the points become (285, 0) and (285, 1000).
  line.clear();
  line.addXY(x, 0);
  line.addXY(x, top);
  return {};
}

}  // namespace viewer

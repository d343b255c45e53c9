/*
 * Keeps a series' points in four parallel arrays, so one index names the same point's x, y, colour
 * and label. Each edit that takes effect ends in changed(), which drops the cached extent and
 * notifies the chart; extent() rebuilds the cache when next asked. Pixel positions come from the
 * chart's bottom and left axes, and clicked() also projects them at the series' depth before
 * measuring distances.
 */
#include "chart/Series.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chart/Chart.h"

namespace chart {

namespace {

constexpr double kLineTolerance = 3;

double distanceToSegment(PointF p, PointF a, PointF b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // Clamping t keeps the nearest spot on the segment: from (0,0) to (10,0), the point (14,3) gives
  // t 1.4, cut to 1, and distance 5 rather than 3. A segment of no length counts as its start
  // point.
  double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

Series::Series(Chart& chart, SeriesClass kind, SeriesStyle style)
    : style(chart, std::move(style)), chart_(chart), kind_(kind) {}

std::size_t Series::addXY(double x, double y, const std::string& label, Colour colour) {
  // Unordered series append. Otherwise an equal x goes after those present: adding 2 to ascending
  // 1, 2, 3 returns 2. The binary search needs xs_ already sorted, and setX writes in place
  // without moving the point.
  std::size_t at = xs_.size();
  if (style->xOrder == loAscending)
    at = static_cast<std::size_t>(std::upper_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
  else if (style->xOrder == loDescending)
    at = static_cast<std::size_t>(std::upper_bound(xs_.begin(), xs_.end(), x, std::greater<>()) - xs_.begin());
  const auto offset = static_cast<std::ptrdiff_t>(at);
  xs_.insert(xs_.begin() + offset, x);
  ys_.insert(ys_.begin() + offset, y);
  colours_.insert(colours_.begin() + offset, colour);
  labels_.insert(labels_.begin() + offset, label);
  changed();
  return at;
}

void Series::clear() {
  xs_.clear();
  ys_.clear();
  colours_.clear();
  labels_.clear();
  changed();
}

void Series::remove(std::size_t index) {
  const auto offset = static_cast<std::ptrdiff_t>(index);
  // An index past the end is ignored without a notice, while the setters below throw
  // std::out_of_range through at().
  if (index >= count()) return;
  xs_.erase(xs_.begin() + offset);
  ys_.erase(ys_.begin() + offset);
  colours_.erase(colours_.begin() + offset);
  labels_.erase(labels_.begin() + offset);
  changed();
}

void Series::setX(std::size_t index, double value) {
  xs_.at(index) = value;
  changed();
}

void Series::setY(std::size_t index, double value) {
  ys_.at(index) = value;
  changed();
}

void Series::setPointColour(std::size_t index, Colour colour) {
  colours_.at(index) = colour;
  changed();
}

Colour Series::drawnColour(std::size_t index) const {
  const Colour own = colours_[index];
  // clTeeColor marks a point without its own colour, which then follows later changes of the
  // style's colour.
  return own == clTeeColor ? style->colour : own;
}

std::optional<Extent> Series::extent() const {
  if (extentKnown_) return extent_;
  // Set before the empty check, so that "no extent" is cached too.
  extentKnown_ = true;
  extent_.reset();
  if (xs_.empty()) return extent_;
  const auto [minX, maxX] = std::minmax_element(xs_.begin(), xs_.end());
  const auto [minY, maxY] = std::minmax_element(ys_.begin(), ys_.end());
  return extent_ = Extent{*minX, *maxX, *minY, *maxY};
}

std::size_t Series::index() const { return chart_.indexOf(*this); }

int Series::zOrder() const { return chart_.depthOrder(*this); }

// A negative order counts as the front, depth 0.
double Series::z() const { return std::max(zOrder(), 0) * chart_.seriesDepth(); }

double Series::calcXPos(double value) const { return chart_.bottomAxis().calcPosValue(value); }

double Series::calcYPos(double value) const { return chart_.leftAxis().calcPosValue(value); }

double Series::xScreenToValue(double pixel) const { return chart_.bottomAxis().calcPosPoint(pixel); }

double Series::yScreenToValue(double pixel) const { return chart_.leftAxis().calcPosPoint(pixel); }

std::optional<std::size_t> Series::clicked(PointF pixel) const {
  const double depth = z();
  auto at = [&](std::size_t i) { return chart_.project(calcXPos(xs_[i]), calcYPos(ys_[i]), depth); };
  std::optional<std::size_t> best;
  double bestDistance = drawsLines() ? kLineTolerance : style->pointerSize + 1;
  for (std::size_t i = 0; i < count(); ++i) {
    const PointF p = at(i);
    const double d = std::hypot(pixel.x - p.x, pixel.y - p.y);
    // With <=, the later of two equally near points wins.
    if (d <= bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  // Points take precedence; segments are tried only for line series, and the first one within
  // tolerance answers with its nearer end.
  if (best || !drawsLines()) return best;
  for (std::size_t i = 1; i < count(); ++i) {
    const PointF a = at(i - 1);
    const PointF b = at(i);
    if (distanceToSegment(pixel, a, b) <= kLineTolerance) {
      const bool nearerEnd = std::hypot(pixel.x - b.x, pixel.y - b.y) < std::hypot(pixel.x - a.x, pixel.y - a.y);
      return nearerEnd ? i : i - 1;
    }
  }
  return std::nullopt;
}

void Series::changed() {
  extentKnown_ = false;
  chart_.seriesModified(*this);
}

}  // namespace chart

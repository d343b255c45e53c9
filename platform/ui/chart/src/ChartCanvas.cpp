#include "chart/ChartCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/Chart.h"

namespace chart {

namespace {

constexpr int kMostMoves = 32;
// Pixels between two labels.
constexpr double kLabelGap = 3;

bool overlap(const RectF& a, const RectF& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RectF intersected(const RectF& a, const RectF& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The shift along one direction that brings [low, high] inside [from, to], its start first.
double into(double low, double high, double from, double to) {
  if (high > to) return std::max(to - high, from - low);
  return low < from ? from - low : 0;
}

}  // namespace

ChartCanvas::ChartCanvas(Chart& chart, Canvas& canvas) : chart_(chart), canvas_(canvas), clip_(frame()) {
  canvas_.clip(clip_);
}

ChartCanvas::~ChartCanvas() { canvas_.unclip(); }

// The axes' rectangle with the depth of a three-dimensional chart.
RectF ChartCanvas::frame() const {
  const RectF& r = chart_.chartRect();
  const double depth = chart_.width3D();
  return {r.left, r.top - depth, r.right + depth, r.bottom};
}

void ChartCanvas::clip(const RectF& rect) { canvas_.clip(clip_ = intersected(rect.normalised(), frame())); }

void ChartCanvas::clipToAxes() { canvas_.clip(clip_ = chart_.chartRect()); }

void ChartCanvas::unclip() { canvas_.clip(clip_ = frame()); }

RectF ChartCanvas::boxOf(PointF at, const std::string& text, double angle) {
  const SizeF e = canvas_.textExtent(text);
  const double turn = angle * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  // Screen y grows downwards: a text turned anticlockwise runs up and to the right.
  const PointF corners[] = {{0, 0}, {e.width, 0}, {0, e.height}, {e.width, e.height}};
  RectF box{at.x, at.y, at.x, at.y};
  for (const PointF& p : corners) {
    const double x = at.x + p.x * c + p.y * s;
    const double y = at.y - p.x * s + p.y * c;
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
  }
  return box;
}

// A label goes inside what is drawn, and beside (a text running up or down) or above (else
// below) the labels already drawn that it would cover, a gap apart so that two never read as one.
PointF ChartCanvas::rotateLabel(double x, double y, const std::string& text, double angle) {
  const RectF f = clip_;
  const double x0 = x, y0 = y;
  const bool upright = std::fabs(std::remainder(angle, 180.0)) == 90;
  RectF box = boxOf({x, y}, text, angle);
  auto shift = [&](double dx, double dy) {
    box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    x += dx;
    y += dy;
  };
  shift(into(box.left, box.right, f.left, f.right), into(box.top, box.bottom, f.top, f.bottom));
  for (int move = 0; move < kMostMoves; ++move) {
    const auto hit = std::find_if(labels_.begin(), labels_.end(), [&](const RectF& l) { return overlap(l, box); });
    if (hit == labels_.end()) break;
    if (upright) {
      const double right = hit->right + kLabelGap - box.left;
      shift(box.right + right <= f.right ? right : hit->left - kLabelGap - box.right, 0);
    } else {
      const double up = hit->top - box.bottom - kLabelGap;
      shift(0, box.top + up >= f.top ? up : hit->bottom + kLabelGap - box.top);
    }
  }
  labels_.push_back(box);
  canvas_.text({x, y}, text, angle);
  return {x - x0, y - y0};
}

void ChartCanvas::lineWithZ(double x0, double y0, double x1, double y1, double z) {
  canvas_.line(chart_.project(x0, y0, z), chart_.project(x1, y1, z));
}

void ChartCanvas::arrow(PointF from, PointF to, double headWidth, double headLength, double z) {
  const PointF a = chart_.project(from.x, from.y, z);
  const PointF b = chart_.project(to.x, to.y, z);
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length == 0) return;
  const double ux = (b.x - a.x) / length;
  const double uy = (b.y - a.y) / length;
  const PointF base{b.x - ux * headLength, b.y - uy * headLength};
  const double half = headWidth / 2;
  canvas_.line(a, base);
  canvas_.polygon({b, {base.x - uy * half, base.y + ux * half}, {base.x + uy * half, base.y - ux * half}});
}

}  // namespace chart

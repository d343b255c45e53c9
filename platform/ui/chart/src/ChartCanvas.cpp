#include "chart/ChartCanvas.h"

#include <cmath>

#include "chart/Chart.h"

namespace chart {

void ChartCanvas::clipToAxes() { canvas_.clip(chart_.chartRect()); }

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

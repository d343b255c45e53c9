/*
 * Converts between view coordinates and pixels, and picks tick positions and labels for both axes.
 * PlotMapping scales by width - 1 and height - 1, so the first index and the bottom count fall on
 * the last pixel, the last index and the top count on pixel 0. EnergyTicks and CountTicks both
 * take their step from NiceTickStep, which widens the limits, and then step the lower limit back
 * into the visible range.
 */
#include "PlotAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spectrel::fitwindow {

PlotMapping::PlotMapping(const PlotView& view, int width, int height) : view_(view), w_(width - 1), h_(height - 1) {
  // Equal limits are spread by one, and sizes kept to at least 1, because the mappings divide by
  // them.
  if (view_.last == view_.first) view_.last = view_.first + 1;
  if (view_.top == view_.bottom) view_.top = view_.bottom + 1;
  w_ = std::max<std::int64_t>(w_, 1);
  h_ = std::max<std::int64_t>(h_, 1);
}

int PlotMapping::XOfIndex(std::int64_t index) const {
  return static_cast<int>(w_ - w_ * (index - view_.first) / (view_.last - view_.first));
}

int PlotMapping::YOfValue(std::int64_t value) const {
  return static_cast<int>(h_ - h_ * (value - view_.bottom) / (std::int64_t{view_.top} - view_.bottom));
}

double PlotMapping::RealIndexOfX(int x) const {
  return static_cast<double>(w_ - x) * (view_.last - view_.first) / static_cast<double>(w_) + view_.first;
}

std::int32_t PlotMapping::ValueOfY(int y) const {
  if (y < 0) return view_.top;
  if (y >= h_) return view_.bottom;
  // Adding h_ / 2 rounds to the nearest count: with h_ = 100 and limits 0 to 10, y = 44 gives (560
  // + 50) / 100 = 6.
  return static_cast<std::int32_t>(view_.bottom + ((h_ - y) * (std::int64_t{view_.top} - view_.bottom) + h_ / 2) / h_);
}

int PlotMapping::XOfRealIndex(double index) const {
  return static_cast<int>(std::trunc(static_cast<double>(w_) -
                                     static_cast<double>(w_) * (index - view_.first) / (view_.last - view_.first)));
}

// The factors 2.5, 2, 2 walk the step through 2, 5, 10, 20 until at most n multiples lie inside
// the range. For 3 to 97 and n = 6, step 20 leaves 20 to 80; the closing loops then widen this to
// 0 and 100.
double NiceTickStep(double& lo, double& hi, int n) {
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) return 1.0;
  double s = 0.2 * std::pow(10.0, std::floor(std::log10(hi - lo)));
  double t = s * std::floor(lo / s);
  double u = s * std::ceil(hi / s);
  static constexpr double kFactors[] = {2.5, 2.0, 2.0};
  for (int k = 0; std::trunc((u - t) / s) + 1 > n; ++k) {
    s *= kFactors[k % 3];
    u = s * std::ceil(u / s);
    while (u > hi) u -= s;
    t = s * std::floor(t / s);
    while (t < lo) t += s;
    if (t >= u) break;
  }
  while (t > lo) t -= s;
  while (u < hi) u += s;
  lo = t;
  hi = u;
  return s;
}

const char* EnergyLabelFormat(double e1, double e2) {
  const double d = 0.1 * (e2 - e1);
  if (d > 0.1) return "%-.1lf ";
  if (d > 0.01) return "%-.2lf ";
  return "%.2g ";
}

std::vector<EnergyTick> EnergyTicks(double e1, double e2, int width, int maxLabels) {
  double lo = e1;
  double hi = e2;
  const double step = NiceTickStep(lo, hi, std::max(2, maxLabels));
  while (lo < e1) lo += step;
  while (hi > e2) hi -= step;
  // For a positive hi, this lets the loop reach a tick lying on the limit despite rounding in the
  // repeated additions.
  hi *= 1.00001;
  std::vector<EnergyTick> ticks;
  for (double v = lo; v < hi; v += step)
    ticks.push_back({static_cast<int>(std::trunc(width - width * (v - e1) / (e2 - e1))), v});
  return ticks;
}

CountUnit CountUnitOf(std::int32_t top) {
  static constexpr CountUnit kUnits[] = {
      {"Counts", 1}, {"KCounts", 1000}, {"MCounts", 1000000}, {"GCounts", 1000000000}};
  for (const CountUnit& unit : kUnits)
    if (top / unit.divisor <= 500) return unit;
  // Not reached in practice: the largest 32-bit top divided by the last divisor is 2, so the loop
  // has returned.
  return kUnits[3];
}

std::vector<CountTick> CountTicks(std::int32_t bottom, std::int32_t top, int height, int textHeight) {
  const CountUnit unit = CountUnitOf(top);
  double lo = bottom;
  double hi = top;
  const double step = std::max(1.0, NiceTickStep(lo, hi, 6));
  while (lo < bottom) lo += step;
  // Finer steps need more decimals: 550 to 600 gives KCounts and step 10, so log10(1000 / 10) + 1
  // = 3 and the first label is 0.550.
  const int decimals = std::clamp(static_cast<int>(std::trunc(std::log10(unit.divisor / step))) + 1, 1, 9);
  const std::string format = "%-." + std::to_string(decimals) + "lf";
  const PlotMapping rows({0, 1, top, bottom, false, false}, 2, height);
  const auto stride = static_cast<std::int64_t>(std::trunc(step));
  std::vector<CountTick> ticks;
  for (auto m = static_cast<std::int64_t>(std::trunc(lo)); m <= top; m += stride) {
    const int row = rows.YOfValue(m) - textHeight / 2;
    // The lowest label is lifted to stand wholly inside the strip.
    if (row >= 0 && row + textHeight / 2 < height)
      ticks.push_back(
          {std::min(row, height - textHeight), Printed(format.c_str(), static_cast<double>(m) / unit.divisor)});
  }
  return ticks;
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace spectrel::fitwindow

/*
 * Maps axis values to pixels and back, and keeps the flags telling which ends of the range follow
 * the data. place() gives the span the values cover and resets the drawn line to it, so
 * extendLine() has to come afterwards. The two conversions mirror each other and reverse the
 * fraction by the same test.
 */
#include "chart/Axis.h"

#include <charconv>

#include "vb/Conversions.h"

namespace chart {

void AxisSettings::setAutomatic(bool on) { automatic = automaticMaximum = automaticMinimum = on; }

void AxisSettings::setAutomaticMaximum(bool on) {
  automaticMaximum = on;
  automatic = automaticMaximum && automaticMinimum;
}

void AxisSettings::setAutomaticMinimum(bool on) {
  automaticMinimum = on;
  automatic = automaticMaximum && automaticMinimum;
}

std::string shortCountLabel(const std::string& label) {
  std::string digits;
  for (char c : label)
    if (c != ',') digits += c;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Text that is not wholly a number, or is below 1000, comes back unchanged, commas included;
  // "12,000" gives 12K and "2,000,000" gives 2M.
  if (error != std::errc() || end != digits.data() + digits.size() || value < 1000) return label;
  return value < 1000000 ? vb::CStr(value / 1000) + "K" : vb::CStr(value / 1000000) + "M";
}

Axis::Axis(ChangeSink& sink, AxisKind kind, AxisSettings settings) : settings(sink, std::move(settings)), kind_(kind) {}

void Axis::setMinMax(double minimum, double maximum) {
  settings.change([&](AxisSettings& s) {
    // Both ends are made fixed, since an automatic one would be overwritten when the axes are next
    // adjusted to the data.
    s.setAutomatic(false);
    s.minimum = minimum;
    s.maximum = maximum;
  });
}

void Axis::place(double start, double end, double position) {
  start_ = start;
  end_ = end;
  position_ = position;
  lineStart_ = start;
  lineEnd_ = end;
}

void Axis::extendLine(double start, double end) {
  lineStart_ = start;
  lineEnd_ = end;
}

double Axis::calcPosValue(double value) const {
  const double range = maximum() - minimum();
  // Equal ends would divide by zero, so any value then falls on the start.
  if (range == 0) return start_;
  double fraction = (value - minimum()) / range;
  // Values grow rightwards and upwards unless inverted.
  if (horizontal() == settings->inverted) fraction = 1 - fraction;
  // On an upright axis from pixel 100 to 300 with the range 0 to 10, the value 2 has the fraction
  // 1 - 0.2 = 0.8 and lands on pixel 260.
  return start_ + fraction * (end_ - start_);
}

double Axis::calcPosPoint(double pixel) const {
  const double length = end_ - start_;
  if (length == 0 || maximum() == minimum()) return minimum();
  double fraction = (pixel - start_) / length;
  if (horizontal() == settings->inverted) fraction = 1 - fraction;
  return minimum() + fraction * (maximum() - minimum());
}

}  // namespace chart

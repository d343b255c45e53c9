#pragma once
// The plot's pixel mapping and axis rules, without a window. Binding energy decreases to the
// right: the first visible index lies at the right edge, the last at the left.
#include <cstdint>
#include <string>
#include <vector>

#include "PlotData.h"

namespace spectrel::fitwindow {

// Integer mapping between the view and a drawing area of width x height pixels.
class PlotMapping {
 public:
  PlotMapping(const PlotView& view, int width, int height);

  int XOfIndex(std::int64_t index) const;
  int YOfValue(std::int64_t value) const;
  double RealIndexOfX(int x) const;
  std::int32_t IndexOfX(int x) const { return static_cast<std::int32_t>(RealIndexOfX(x)); }
  std::int32_t ValueOfY(int y) const;
  int XOfRealIndex(double index) const;

 private:
  PlotView view_;
  std::int64_t w_;  // width - 1
  std::int64_t h_;  // height - 1
};

// Rounds lo and hi out to multiples of a step of 1, 2 or 5 times a power of ten that gives at
// most n ticks, and returns the step. lo and hi are swapped first when hi < lo.
double NiceTickStep(double& lo, double& hi, int n);

// The printf format of energy labels for a span from e1 to e2.
const char* EnergyLabelFormat(double e1, double e2);

struct EnergyTick {
  int x;  // in the drawing area
  double energy;
};
// The ticks of the energy axis for the view's energies e1 (right edge) to e2 over width pixels.
std::vector<EnergyTick> EnergyTicks(double e1, double e2, int width, int maxLabels);

struct CountUnit {
  const char* name;
  std::int64_t divisor;
};
// "Counts", "KCounts", "MCounts" or "GCounts": the first whose divisor leaves top at most 500.
CountUnit CountUnitOf(std::int32_t top);

struct CountTick {
  int row;  // the label's top in a strip of the given height
  std::string label;
};
// The labels of the count axis for a strip of the given height and labels textHeight high.
std::vector<CountTick> CountTicks(std::int32_t bottom, std::int32_t top, int height, int textHeight);

// Text as printf writes it with one value.
std::string Printed(const char* format, double value);

}  // namespace spectrel::fitwindow

#pragma once
// One curve of a depth-profile overlay: a fast-line series of the spectrum chart, found again
// by its label.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/Automation.h"
#include "com/Variant.h"

namespace chart {
class Chart;
class Series;
}  // namespace chart

namespace vornrun {

class ProfileCurve {
 public:
  void setChart(std::shared_ptr<chart::Chart> chart) { chart_ = std::move(chart); }
  const std::shared_ptr<chart::Chart>& chart() const { return chart_; }

  bool held() const { return !label_.empty(); }
  // Its index in the chart; -1 when it has none or is no longer there.
  short index() const;
  // The series as a series object, or Nothing.
  com::Variant seriesObject() const;
  // Lets go of the series, which stays in the chart; only Nothing may be given.
  void release(const VARIANT& nothing);

  // Draws the points, in colour 0: a new series with a fresh label when none is held, else
  // the held series padded with points (1, 1) up to the count and rewritten.
  void draw(const std::function<std::string()>& freshLabel, const std::vector<double>& xs,
            const std::vector<double>& ys);
  // Removes the series when it is still in the chart, and lets go of it.
  void remove();

 private:
  chart::Series* find() const;

  std::shared_ptr<chart::Chart> chart_;
  std::string label_;
};

using chart::chartIn;
using chart::chartObjectOf;

}  // namespace vornrun

#pragma once
// One line series of an overlay on the viewer's chart, found again by its name, and the
// values an overlay draws: a group's arrays and the counts as the spectrum itself is drawn.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/Automation.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace chart {
class Chart;
class Series;
}  // namespace chart

namespace viewer {

// The numbers of a one-dimensional array Variant, in index order.
std::vector<double> numbersOf(const com::Variant& array);

// A composition group's points as its dataset draws them: the group's energies moved by the
// dataset's shifts, and its background (the envelope of a peak added when one is given)
// and composite counts scaled as the dataset's counts.
struct GroupCurve {
  std::vector<double> energies;
  std::vector<double> counts;
};
GroupCurve backgroundCurve(ICompositionGroup& group, ISpectrumDataset& dataset, IPeak* envelopeOf = nullptr);
GroupCurve compositeCurve(ICompositionGroup& group, ISpectrumDataset& dataset);

// Counts as the dataset draws them: (counts + YOffset) × YScale, cut to a whole number.
class CountScale {
 public:
  static CountScale of(ISpectrumDataset& dataset);
  double operator()(double counts) const;

 private:
  double offset_ = 0;
  double scale_ = 1;
};

using chart::chartIn;
using chart::chartObjectOf;

class OverlaySeries {
 public:
  void setChart(std::shared_ptr<chart::Chart> chart) { chart_ = std::move(chart); }
  const std::shared_ptr<chart::Chart>& chart() const { return chart_; }

  bool held() const { return !name_.empty(); }
  // The series while it is in the chart, else null.
  chart::Series* find() const;
  // Its index in the chart; 0 when there is none.
  short index() const;
  // The series as a series object, or Nothing.
  com::Variant seriesObject() const;
  // Lets go of the series, which stays in the chart; only Nothing may be given.
  void release(const VARIANT& nothing);

  // A fast-line series named `name`, appended and filled with the points.
  void create(const std::string& name, long colour, const std::vector<double>& xs, const std::vector<double>& ys);
  // Recolours the held series when a colour is given, pads it with points (1, 1) of colour 0
  // up to the count and rewrites the values.
  void update(std::optional<long> colour, const std::vector<double>& xs, const std::vector<double>& ys);
  // Removes the series (index 0 removes nothing) and lets go of it.
  void remove();

 private:
  std::shared_ptr<chart::Chart> chart_;
  std::string name_;
};

}  // namespace viewer

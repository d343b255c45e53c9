// The control's depth-profile chart and its group bookkeeping.
#include <cmath>

#include "Access.h"
#include "ChartSetup.h"
#include "Defaults.h"
#include "DepthGroups.h"
#include "DepthViewForm.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "ui/NoCase.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// Gives null for a dataset that is not bound; a failing call raises an error.
com::ComPtr<IDispatch> bindingIn(ISpectrumDataset* dataset) {
  com::ComPtr<IDispatch> binding;
  COM_CHECK(dataset->get_ObjectRef(binding.out()));
  return binding;
}

// Accepts null, so callers can pass on the ObjectRef of an unbound group or peak directly.
void clearSeriesOf(IDispatch* binding) {
  if (binding) com::putProperty(binding, "lseries", com::Variant(static_cast<IDispatch*>(nullptr)));
}

}  // namespace

Datasets ViewCtlObject::datasets() const { return datasetsOf(cdoc_.get()); }

// Rebuilds the depth chart from the document: one curve per element name in the current group, one
// point per dataset. The curve list and the mark refer to series by index, so they are dropped
// together with the series. Group 0 or an empty document leaves the chart empty.
void ViewCtlObject::recomputeDP() {
  depthChart_->removeAllSeries();
  dpCol_.clear();
  depthMark_.reset();
  const Datasets all = datasets();
  if (cGrpID_ == 0 || all.empty()) return;
  chart::Chart& chart = *depthChart_;
  for (const auto& dataset : all)
    skipFailure([&] {
      if (groupIdOf(dataset.get()) != cGrpID_) return;
      const std::string name = nameOf(dataset.get());
      const std::optional<long> colour = colourOf(dataset.get());
      // Names are matched without regard to case, so "C1s" and "c1s" share a curve. The first
      // dataset of a name sets the curve's colour, while each point takes that of its own dataset.
      auto curve = std::find_if(dpCol_.begin(), dpCol_.end(),
                                [&](const DepthCurve& entry) { return ui::equalNoCase(entry.elname, name); });
      if (curve == dpCol_.end()) {
        chart::Series& series = chart.addSeries(chart::scFastLine);
        if (colour) series.style.change([&](chart::SeriesStyle& style) { style.colour = *colour; });
        // Stored even if this dataset's point is then left out, so a curve may have no points.
        dpCol_.push_back({name, chart.indexOf(series)});
        curve = dpCol_.end() - 1;
      }
      // A point whose etch time or area cannot be read is left out.
      const auto seconds = etchSeconds(dataset.get());
      const auto area = plottedArea(dataset.get());
      if (!seconds || !area) return;
      chart.series(curve->series)
          .addXY(static_cast<double>(*seconds), *area, "", colour ? chart::Colour(*colour) : chart::clTeeColor);
    });
  // ymax starts at 0 and so does not end below it. The x limits need the flag instead, as their
  // starting zeros would otherwise count as data.
  double minX = 0, maxX = 0, ymax = 0, ymin = 99999999999.0;
  bool any = false;
  for (std::size_t s = 0; s < chart.seriesCount(); ++s)
    if (const auto extent = chart.series(s).extent()) {
      minX = any ? std::min(minX, extent->minX) : extent->minX;
      maxX = any ? std::max(maxX, extent->maxX) : extent->maxX;
      ymax = std::max(ymax, extent->maxY);
      ymin = std::min(ymin, extent->minY);
      any = true;
    }
  chart.bottomAxis().settings.change([&](chart::AxisSettings& axis) {
    // A range of 0 to 600 seconds gives steps of 60. With a single x value the step is left alone,
    // since it would be zero.
    if (maxX > minX) axis.increment = (maxX - minX) / 10;
    axis.labels.valueFormat = "#,###.#";
  });
  if (any && chart.series(0).count() > 0) {
    // With limits of 100 and 500, ymin becomes 80; the upper margin is then taken from the widened
    // range, 5% of 420, and ymax becomes 521.
    ymin -= (ymax - ymin) * 0.05;
    ymax += (ymax - ymin) * 0.05;
    // Two points in the back wall's colour carry the widened limits without showing. This series
    // is not entered in dpCol_, so a click on it matches no element.
    chart::Series& margin = chart.addSeries(chart::scLine);
    const chart::Colour background = chart.backWall->colour;
    margin.style.change([&](chart::SeriesStyle& style) { style.colour = background; });
    const double x = chart.series(0).x(0);
    margin.addXY(x, ymin, "", background);
    margin.addXY(x, ymax, "", background);
  }
  chart.repaint();
}

// Finds the dataset nearest after the pointer's etch time, makes it the current spectrum, and
// places the mark on the curve. A failure ends the tracking quietly, because this follows the
// pointer and must not interrupt it.
void ViewCtlObject::trackDepth(int px) {
  depthChart_->repaint();
  if (dpCol_.empty() || !cdoc_) return;
  try {
    const double value = depthChart_->bottomAxis().calcPosPoint(px);
    // Rounded to whole seconds and kept at 0 or above: 12.6 becomes 13 and -3.2 becomes 0.
    const std::int64_t t = std::max<std::int64_t>(0, std::llround(value));
    auto curve = std::find_if(dpCol_.begin(), dpCol_.end(),
                              [&](const DepthCurve& entry) { return ui::equalNoCase(entry.elname, gcElement_); });
    // An element that has no curve falls back to the last one; dpCol_ was tested above, so there
    // is one.
    if (curve == dpCol_.end()) curve = dpCol_.end() - 1;
    com::ComPtr<ISpectrumDataset> cycleDataset, last;
    std::int64_t cycleSeconds = 0;
    for (const auto& dataset : datasets()) {
      if (groupIdOf(dataset.get()) != cGrpID_ || !ui::equalNoCase(nameOf(dataset.get()), gcElement_)) continue;
      const auto seconds = etchSeconds(dataset.get());
      if (!seconds) continue;
      last = dataset;
      cycleSeconds = *seconds;
      // Takes the first dataset at or past the time, which relies on the document listing them by
      // rising etch time. With times 0, 30 and 60, 45 picks 60, and 90 finds none and falls back
      // to the last, also 60.
      if (*seconds >= t) {
        cycleDataset = dataset;
        break;
      }
    }
    if (!cycleDataset) cycleDataset = last;
    if (!cycleDataset) return;
    const SHORT cycle = static_cast<SHORT>(cycleOf(cycleDataset.get()));
    if (current_ != cycleDataset) {
      // The old curve is hidden before the current spectrum changes, while current_ still names
      // it.
      if (current_)
        if (auto binding = bindingIn(current_.get())) com::putProperty(binding.get(), "Visible", com::Variant(false));
      setCSpectrum(cycleDataset.get());
      if (auto binding = bindingIn(cycleDataset.get())) com::putProperty(binding.get(), "Visible", com::Variant(true));
    }
    const chart::Series& series = depthChart_->series(curve->series);
    if (series.count() == 0) return;
    // Starts at the last point, which stands when no point reaches the dataset's time.
    std::size_t j = series.count() - 1;
    for (std::size_t p = 0; p < series.count(); ++p)
      if (series.x(p) >= static_cast<double>(cycleSeconds)) {
        j = p;
        break;
      }
    // Kept in axis values, not pixels, so depthDrawn can place it anew on whatever scale is in
    // force.
    depthMark_ = chart::PointF{series.x(j), series.y(j)};
    depthMarkSeries_ = curve->series;
    raiseDPTrack(cycle, gcElement_);
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

void ViewCtlObject::depthDrawn(chart::ChartCanvas& canvas) {
  // The series index is tested as well, since the chart may hold fewer series than when the mark
  // was set.
  if (!depthMark_ || depthMarkSeries_ >= depthChart_->seriesCount()) return;
  const chart::Series& series = depthChart_->series(depthMarkSeries_);
  const double x = series.calcXPos(depthMark_->x), y = series.calcYPos(depthMark_->y);
  canvas.clipToAxes();
  canvas.setPen(chart::Pen{chart::clBlack, 1});
  // The line reaches 50 pixels above and below the point, and the clipping cuts off what would
  // leave the plot area.
  canvas.line(x, y - 50, x, y + 50);
  canvas.unclip();
}

void ViewCtlObject::depthSeriesClicked(std::size_t index) {
  // recomputeDP adds series and dpCol_ entries in step, so the series index is also the list
  // position. The margin series lies past the end and is ignored.
  if (index >= dpCol_.size()) return;
  setCElement(com::Variant(dpCol_[index].elname));
}

void ViewCtlObject::raiseDPTrack(SHORT cycle, const std::string& element) {
  // The depth form is told only when it was opened by this control; the event goes out in either
  // case.
  if (DepthViewForm* view = DepthViewForm::loaded(); view && view->host() == this) view->dpTrack(cycle, element);
  __ViewCtlFire::DPTrack(*events_, cycle, com::Bstr(element));
}

void ViewCtlObject::depthPopupChosen(int index) {
  if (index == 0) {
    if (!surface_) return;
    DepthViewForm& view = DepthViewForm::open(surface_.get());
    // The host and the setting are handed over before ShowDepth, so the view has them when it is
    // filled.
    view.setHost(this);
    view.setScofield(scofield_);
    view.ShowDepth(documentControls().current() != nullptr, gcElement_, cGrpID_, ccycle_);
  } else if (index == 1) {
    toggleCharts();
  }
}

com::Variant ViewCtlObject::cElement() { return com::Variant(gcElement_); }

void ViewCtlObject::setCElement(const VARIANT& value) {
  // A value that cannot be turned into text raises an error before the element changes.
  gcElement_ = com::Variant(value).changedTo(VT_BSTR).toString();
  raiseDPTrack(ccycle_, gcElement_);
}

// Only enables or disables the toggle; the shown chart does not change, and the result is true
// even without a toolbar.
bool ViewCtlObject::dpList(bool value) {
  if (ui::Tool* toggle = toolOf("mnuGBand", "mnuCToggle")) toggle->setEnabled(value);
  return true;
}

bool ViewCtlObject::isDPloaded() { return toolChecked("mnuGBand", "mnuCToggle"); }

void ViewCtlObject::clearDP() {
  if (!isDPloaded()) return;
  depthChart_->removeAllSeries();
  dpCol_.clear();
  depthMark_.reset();
  if (surface_) {
    surface_->depthChart().hide();
    surface_->graph1().show();
  }
  // isDPloaded was true above, so the tool is known to exist.
  toolOf("mnuGBand", "mnuCToggle")->setChecked(false);
}

// 0 stands for the depth chart and 1 for the spectrum, which is also the answer without a surface.
BYTE ViewCtlObject::chartShowing() { return surface_ && !surface_->depthChart().isHidden() ? 0 : 1; }

com::ComPtr<IDispatch> ViewCtlObject::activeChart() {
  // A visible depth form takes precedence over the control's own charts.
  if (DepthViewForm* view = DepthViewForm::loaded(); view && view->isVisible())
    return chart::chartAutomation(view->sharedChart());
  return chart::chartAutomation(shownChart());
}

LONG ViewCtlObject::getNextGrpNum(SHORT type) { return nextGroupNumber(datasets(), type); }
SHORT ViewCtlObject::getNextGrpCycle(LONG group) { return nextGroupCycle(datasets(), group); }
SHORT ViewCtlObject::maxCycle_(ISpectrumDataset* dataset) { return maxRegionCycle(datasets(), dataset); }

// Removes the group's datasets with the given element name, or all of them when elname is "*".
com::Variant ViewCtlObject::deleteGroup(LONG group, std::string_view elname) {
  // The group's datasets leave the document with their drawings cut loose, while the
  // chart still holds their series; then the chart is emptied and the rest hidden.
  bool currentRemoved = false;
  // The list is held here with a flag for each entry, so datasets leaving the document do not
  // shift the positions that both loops use.
  const Datasets all = datasets();
  std::vector<bool> removed(all.size());
  for (std::size_t d = 0; d < all.size(); ++d) {
    ISpectrumDataset* dataset = all[d].get();
    if (groupIdOf(dataset) != group || (elname != "*" && !ui::equalNoCase(nameOf(dataset), elname))) continue;
    DetachDatasetGraphics(dataset, *graph1_);
    removed[d] = true;
    currentRemoved = currentRemoved || dataset == current_.get();
  }
  resetToPlaceholders(*graph1_);
  for (std::size_t d = 0; d < all.size(); ++d) {
    if (removed[d]) continue;
    ISpectrumDataset* dataset = all[d].get();
    auto binding = bindingIn(dataset);
    if (!binding) continue;
    com::putProperty(binding.get(), "SVisible", com::Variant(false));
    auto groups = getObject(dataset, &ISpectrumDataset::get_CompositionGroups);
    for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g) {
      auto composition = itemOf<ICompositionGroup>(groups.get(), g);
      auto peaks = getObject(composition.get(), &ICompositionGroup::get_Peaks);
      for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
        clearSeriesOf(getObject(itemOf<IPeak>(peaks.get(), p).get(), &IPeak::get_ObjectRef).get());
      // The chart has just been emptied, so no binding that stays may go on referring to one of
      // its old series.
      clearSeriesOf(getObject(composition.get(), &ICompositionGroup::get_ObjectRef).get());
    }
    clearSeriesOf(binding.get());
    // Hidden: a redraw would put its curve back on the emptied chart.
    com::putProperty(binding.get(), "Visible", com::Variant(false));
  }
  // The current spectrum never names a dataset that left the document.
  if (currentRemoved) setCSpectrum(nullptr);
  raiseListChanged(current_.get(), 0, false);
  return {};
}

LONG ViewCtlObject::cGrpID() { return cGrpID_; }
// Only stores the number; the curves follow at the next recomputeDP.
void ViewCtlObject::setCGrpID(LONG value) { cGrpID_ = value; }
com::Bstr ViewCtlObject::gcElement() { return com::Bstr(gcElement_); }
// Stores the name without raising DPTrack, unlike setCElement.
void ViewCtlObject::setGCElement(std::string_view value) { gcElement_ = value; }

}  // namespace viewer

/*
 * Holds on to one chart series by its label and looks it up again on each use, so a series taken
 * out of the chart elsewhere is noticed. Drawing makes the series the first time and rewrites its
 * points after that. Releasing only forgets the label, while removing deletes the series as well.
 * A chart must be set before drawing.
 */
#include "ProfileCurve.h"

#include "chart/Automation.h"
#include "chart/Chart.h"
#include "com/Com.h"
#include "vb/Errors.h"

namespace vornrun {
namespace {

// An unset Variant passes as Nothing too, not only an object Variant with a null pointer.
bool isNothing(const VARIANT& value) {
  const com::Variant given(value);
  return given.type() == VT_EMPTY || (given.type() == VT_DISPATCH && !given.pdispVal);
}

}  // namespace

chart::Series* ProfileCurve::find() const { return chart_ && held() ? chart_->findSeries(label_) : nullptr; }

short ProfileCurve::index() const {
  const chart::Series* series = find();
  return series ? static_cast<short>(chart_->indexOf(*series)) : short{-1};
}

com::Variant ProfileCurve::seriesObject() const {
  const short at = index();
  if (at < 0) return com::Variant(static_cast<IDispatch*>(nullptr));
  com::ComPtr<ISeries> automation;
  COM_CHECK(chart::chartAutomation(chart_)->get_Series(at, automation.out()));
  return com::Variant(static_cast<IDispatch*>(automation.get()));
}

void ProfileCurve::release(const VARIANT& nothing) {
  if (!isNothing(nothing)) com::fail(E_INVALIDARG);
  label_.clear();
}

void ProfileCurve::draw(const std::function<std::string()>& freshLabel, const std::vector<double>& xs,
                        const std::vector<double>& ys) {
  if (!chart_) vb::raise(vb::kObjectNotSet);
  chart::Series* series = find();
  if (!held()) {
    const std::string label = freshLabel();
    series = &chart_->addSeries(chart::scFastLine);
    series->style.change([&](chart::SeriesStyle& style) {
      style.name = label;
      style.colour = 0;
    });
    label_ = label;
  }
  // Null only when a label is held but its series has left the chart. The label stays, so later
  // draws raise too until remove() or release() clears it.
  if (!series) vb::raise(vb::kObjectNotSet);
  while (series->count() < xs.size()) series->addXY(1, 1, {}, 0);
  // ys is read at each index of xs, so it must be at least as long.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    series->setX(i, xs[i]);
    series->setY(i, ys[i]);
  }
}

void ProfileCurve::remove() {
  if (const short at = index(); at >= 0) chart_->removeSeries(static_cast<std::size_t>(at));
  label_.clear();
}

}  // namespace vornrun

/*
 * Draws the marks of a collection over the chart that follow was given. The drawing is registered
 * through ChartFollower and reads the viewer's axes and the collection anew each time, so changed
 * marks appear with the next repaint.
 */
#include "DataMarkObject.h"

#include <cmath>

#include "Access.h"
#include "OverlaySeries.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "vb/Errors.h"

namespace viewer {

namespace {
// A mark of sens 1 is this share of the plot's height.
constexpr double kHeightPerSens = 2.8 / 100;
}  // namespace

DataMarkObject::DataMarkObject() : marks_(com::make<MarkCollectionObject>()) {}

void DataMarkObject::follow(std::shared_ptr<chart::Chart> chart) {
  drawing_.follow(std::move(chart), [this](chart::ChartCanvas& canvas) { draw(canvas); });
}

void DataMarkObject::draw(chart::ChartCanvas& canvas) {
  if (!marks_) return;
  ViewCtlObject* control = viewerOf(cdoc_);
  // The left axis comes from the viewer, so without one this drawing is given up; ChartFollower
  // passes over the failure.
  if (!control) vb::raise(vb::kObjectNotSet);
  const chart::Axis& left = control->spectrumChart().leftAxis();
  const double bottom = left.calcPosValue(left.minimum());
  const double height = bottom - left.calcPosValue(left.maximum());
  const chart::Series& first = drawing_.chart()->series(0);
  // Clipping cuts off lines taller than the plot, which happens for sens above about 35.7.
  canvas.clipToAxes();
  canvas.setPen(chart::Pen{chart::clBlack});
  for (const auto& mark : marks_->marks()) {
    const double x = first.calcXPos(get(mark.get(), &_MarkDef::get_Be));
    // Pixels grow downwards, so the height is subtracted: with the bottom at 400, a plot 300 high
    // and a sens of 10, the top lies at 400 - 84 = 316.
    const double top = std::nearbyint(bottom - get(mark.get(), &_MarkDef::get_sens) * kHeightPerSens * height);
    canvas.line(x, std::nearbyint(bottom), x, top);
  }
  canvas.unclip();
}

// Called by name outside a drawing: the marks are drawn by the repaint it asks for.
void DataMarkObject::gscontrol_OnAfterDraw_() {
  if (drawing_.chart()) drawing_.chart()->repaint();
}

com::ComPtr<_MarkCollection> DataMarkObject::markCol() { return marks_; }

void DataMarkObject::setMarkCol(_MarkCollection* value) {
  // Without a collection draw returns at once.
  if (!value) {
    marks_.reset();
    return;
  }
  // draw needs marks(), which it calls on this class, so another implementation of the interface
  // is refused.
  auto* own = dynamic_cast<MarkCollectionObject*>(value);
  if (!own) vb::raise(vb::kTypeMismatch);
  marks_ = own;
}

com::Variant DataMarkObject::gsControl() { return chartObjectOf(drawing_.chart()); }
void DataMarkObject::setGSControl(const VARIANT& value) { follow(chartIn(value)); }
com::ComPtr<_ViewCtl> DataMarkObject::cdoc() { return controlOf(cdoc_); }
void DataMarkObject::setCdoc(_ViewCtl* value) { cdoc_ = linkOf(value); }
com::ComPtr<ISpectrumDataset> DataMarkObject::spec() { return spec_; }
void DataMarkObject::setSpec(ISpectrumDataset* value) { spec_ = value; }
LONG DataMarkObject::color() { return colour_; }
void DataMarkObject::setColor(LONG value) { colour_ = value; }

}  // namespace viewer

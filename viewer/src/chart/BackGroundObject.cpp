/*
 * Draws a composition group's background on the spectrum chart and, when asked to, its composite
 * curve, as two overlay series. The chart, the control and the group have to be set before the
 * first draw. dataUpdate computes the curves and passes them to draw, while setVisible carries the
 * setting to the group's peaks and then redraws or removes both series.
 */
#include "BackGroundObject.h"

#include "Access.h"
#include "ViewCtlObject.h"
#include "vb/Errors.h"

namespace viewer {

// Each removal is guarded by itself, so that a failure neither leaves the destructor nor keeps the
// other series on the chart.
BackGroundObject::~BackGroundObject() {
  skipFailure([&] { background_.remove(); });
  skipFailure([&] { composite_.remove(); });
}

// The control is needed only for the first draw, to name the new series; a series already held is
// just updated.
void BackGroundObject::draw(OverlaySeries& series, const std::vector<double>& xs, const std::vector<double>& ys) {
  const long colour = globals().lineColours.background;
  if (series.held()) return series.update(colour, xs, ys);
  ViewCtlObject* control = viewerOf(gsc_);
  if (!control) vb::raise(vb::kObjectNotSet);
  series.create(control->nextSeriesName(), colour, xs, ys);
}

// Works on the group passed in, not on the stored one, and remembers its dataset for visible().
// The result is false on every path, so it tells nothing about whether anything was drawn.
bool BackGroundObject::dataUpdate(ICompositionGroup** cg) {
  if (!*cg) vb::raise(vb::kObjectNotSet);
  dataset_ = getObject(*cg, &ICompositionGroup::get_Parent);
  if (!dataset_) vb::raise(vb::kObjectNotSet);
  // With a hidden dataset nothing is drawn, and series already on the chart are left as they are.
  if (!flag(get(dataset_.get(), &ISpectrumDataset::get_Visible))) return false;
  const GroupCurve curve = backgroundCurve(**cg, *dataset_);
  draw(background_, curve.energies, curve.counts);
  if (composit_) {
    const GroupCurve composite = compositeCurve(**cg, *dataset_);
    draw(composite_, composite.energies, composite.counts);
  }
  return false;
}

// Answers for the dataset, not for the series: false until a dataset is known, and unchanged by
// setVisible.
bool BackGroundObject::visible() { return dataset_ && flag(get(dataset_.get(), &ISpectrumDataset::get_Visible)); }

void BackGroundObject::setVisible(bool value) {
  if (!group_) return;
  auto peaks = getObject(group_.get(), &ICompositionGroup::get_Peaks);
  for (LONG p = 1, count = countOf(peaks.get()); p <= count; ++p) {
    auto peak = itemOf<IPeak>(peaks.get(), p);
    // The setting is put on a peak's binding, so an unbound peak is bound first, even when it is
    // to be hidden.
    if (!getObject(peak.get(), &IPeak::get_ObjectRef)) {
      auto control = controlOf(gsc_);
      if (!control) vb::raise(vb::kObjectNotSet);
      IPeak* unbound = peak.get();
      COM_CHECK(control->AddPKExt(&unbound));
    }
    com::putProperty(getObject(peak.get(), &IPeak::get_ObjectRef).get(), "Visible", com::Variant(value));
  }
  if (value) {
    // dataUpdate takes the address of a group pointer, hence the local copy.
    ICompositionGroup* group = group_.get();
    dataUpdate(&group);
    return;
  }
  skipFailure([&] { background_.remove(); });
  skipFailure([&] { composite_.remove(); });
}

SHORT BackGroundObject::grapharray() { return background_.index(); }
SHORT BackGroundObject::graphtarray() { return composite_.index(); }
com::ComPtr<ICompositionGroup> BackGroundObject::backGrnd() { return group_; }
void BackGroundObject::setBackGrnd(ICompositionGroup* value) { group_ = value; }
com::ComPtr<_ViewCtl> BackGroundObject::gsc() { return controlOf(gsc_); }
void BackGroundObject::setGsc(_ViewCtl* value) { gsc_ = linkOf(value); }

com::Variant BackGroundObject::gsControl() { return chartObjectOf(background_.chart()); }

void BackGroundObject::setGSControl(const VARIANT& value) {
  background_.setChart(chartIn(value));
  // Taken from the first series, so that both curves are on the same chart.
  composite_.setChart(background_.chart());
}

com::Variant BackGroundObject::lseries() { return background_.seriesObject(); }
void BackGroundObject::setLseries(const VARIANT& value) { background_.release(value); }
bool BackGroundObject::composit() { return composit_; }
void BackGroundObject::setComposit(bool value) { composit_ = value; }
com::ComPtr<ISpectrumDataset> BackGroundObject::spec() { return dataset_; }
void BackGroundObject::setSpec(ISpectrumDataset* value) { dataset_ = value; }
com::Variant BackGroundObject::tlseries() { return composite_.seriesObject(); }
void BackGroundObject::setTlseries(const VARIANT& value) { composite_.release(value); }

}  // namespace viewer

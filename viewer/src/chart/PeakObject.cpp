/*
 * Keeps a peak's envelope curve in step with its data. dataUpdate() computes the points with
 * backgroundCurve() and either rewrites the held series or creates one; setVisible() goes through
 * it to show the curve and removes the series to hide it. The chart and viewer link have to be set
 * before a curve can be created, and pk_ before setVisible(true).
 */
#include "PeakObject.h"

#include "Access.h"
#include "ViewCtlObject.h"
#include "vb/Errors.h"

namespace viewer {
com::Variant PeakObject::dataUpdate(ICompositionGroup** cg, IPeak** pk) {
  if (!*cg || !*pk) vb::raise(vb::kObjectNotSet);
  // The dataset is taken anew from the group on each update, replacing one given through
  // setSpec().
  spec_ = getObject(*cg, &ICompositionGroup::get_Parent);
  if (!spec_) vb::raise(vb::kObjectNotSet);
  // A held envelope is rewritten whatever IsFitted says; the flag only decides whether a new one
  // is created. Passing no colour keeps the present one.
  if (envelope_.held()) {
    const GroupCurve curve = backgroundCurve(**cg, *spec_, *pk);
    envelope_.update(std::nullopt, curve.energies, curve.counts);
  } else if (flag(get(*pk, &IPeak::get_IsFitted))) {
    const GroupCurve curve = backgroundCurve(**cg, *spec_, *pk);
    ViewCtlObject* control = viewerOf(cdoc_);
    if (!control) vb::raise(vb::kObjectNotSet);
    envelope_.create(control->nextSeriesName(), globals().lineColours.peak, curve.energies, curve.counts);
  }
  return {};
}

// Answers from the dataset's flag, not from whether the envelope is on the chart.
bool PeakObject::visible() { return spec_ && flag(get(spec_.get(), &ISpectrumDataset::get_Visible)); }

void PeakObject::setVisible(bool value) {
  if (!spec_) return;
  if (!value) return envelope_.remove();
  if (!pk_) vb::raise(vb::kObjectNotSet);
  // owner and pk_ hold the references while dataUpdate() works through the raw pointers below.
  const auto owner = getObject(pk_.get(), &IPeak::get_Parent);
  ICompositionGroup* group = owner.get();
  IPeak* peak = pk_.get();
  dataUpdate(&group, &peak);
}

SHORT PeakObject::grapharray() { return envelope_.index(); }
com::Variant PeakObject::lseries() { return envelope_.seriesObject(); }
void PeakObject::setLseries(const VARIANT& value) { envelope_.release(value); }
com::Variant PeakObject::gsControl() { return chartObjectOf(envelope_.chart()); }
void PeakObject::setGSControl(const VARIANT& value) { envelope_.setChart(chartIn(value)); }
com::ComPtr<_ViewCtl> PeakObject::cdoc() { return controlOf(cdoc_); }
void PeakObject::setCdoc(_ViewCtl* value) { cdoc_ = linkOf(value); }
com::ComPtr<_ViewCtl> PeakObject::gsc() { return controlOf(gsc_); }
void PeakObject::setGsc(_ViewCtl* value) { gsc_ = linkOf(value); }
com::ComPtr<ISpectrumDataset> PeakObject::spec() { return spec_; }
void PeakObject::setSpec(ISpectrumDataset* value) { spec_ = value; }
com::ComPtr<IPeak> PeakObject::pk() { return pk_; }
void PeakObject::setPk(IPeak* value) { pk_ = value; }

}  // namespace viewer

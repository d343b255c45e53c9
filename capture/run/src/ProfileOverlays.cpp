/*
 * Draws the background, composite and peak envelope curves of a composition group over its
 * spectrum, in the scale the spectrum is shown in. A data update takes the dataset from the
 * group's parent, reads the group's arrays, shifts and scales them, and hands the points to a
 * ProfileCurve that makes or rewrites the series. BackGround passes over failures while it draws,
 * whereas PeakObj lets them out to its caller. The chart and the viewer, which supplies the label
 * of a new series, must be set before the first draw.
 */
#include "vornrun/ProfileOverlays.h"

#include <cmath>
#include <limits>
#include <vector>

#include "ProfileCurve.h"
#include "com/Properties.h"
#include "vb/Errors.h"

namespace vornrun {

namespace {

using com::get;
using com::getObject;

bool flag(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

// Runs a step whose failure is passed over; the error is left behind.
template <class Step>
void skipFailure(Step&& step) {
  // SetErrorInfo with null clears the thread's COM error object, so a later failure is not
  // reported with this one's text.
  try {
    step();
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

// The first n numbers of an array Variant; an error when it holds fewer.
std::vector<double> firstOf(const com::Variant& array, LONG n) {
  if (!(array.type() & VT_ARRAY) || !array.parray) vb::raise(vb::kTypeMismatch);
  SAFEARRAY* copy = nullptr;
  // Works on a copy, so the array inside the Variant is left alone. A by-reference Variant holds a
  // pointer to the array pointer and needs one more dereference.
  COM_CHECK(SafeArrayCopy(array.type() & VT_BYREF ? *array.pparray : array.parray, &copy));
  const com::SafeArray owned(copy);
  if (owned.count() < n) com::fail(E_INVALIDARG);
  std::vector<double> values;
  // Starts at the array's own lower bound, so a 1-based array yields the same values as a 0-based
  // one.
  for (LONG i = owned.lbound(); i < owned.lbound() + n; ++i) values.push_back(owned.variantAt(i).toDouble());
  return values;
}

template <class I>
com::Variant arrayOf(I& object, HRESULT (I::*property)(VARIANT*)) {
  com::Variant value;
  COM_CHECK((object.*property)(&value));
  return value;
}

// Counts as the spectrum draws them: (counts + YOffset) × YScale, cut to a whole number.
double drawnCounts(ISpectrumDataset& dataset, double counts) {
  // With YOffset 10 and YScale 2, 100.3 counts become 110.3 × 2 = 220.6 and are cut to 220. The
  // cut goes towards zero, so -220.6 gives -220.
  const double drawn = std::trunc((counts + get(&dataset, &ISpectrumDataset::get_YOffset)) *
                                  get(&dataset, &ISpectrumDataset::get_YScale));
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  // Values beyond the 32-bit signed range are pinned to its nearer end.
  return drawn < lowest ? lowest : drawn > highest ? highest : drawn;
}

// Parallel arrays: xs[i] and ys[i] make one point, so both must keep the same length.
struct Points {
  std::vector<double> xs;
  std::vector<double> ys;
};

// A curve of the group: its energies moved by the spectrum's XShift and the counts of
// `counts` (plus the peak's envelope when one is given) scaled as the spectrum is drawn.
Points curveOf(ICompositionGroup& group, ISpectrumDataset& dataset, HRESULT (ICompositionGroup::*counts)(VARIANT*),
               IPeak* envelopeOf = nullptr) {
  // Npts rules the length. Each array is cut to it and a shorter one makes firstOf fail, so a
  // single index serves energies, counts and envelope in the loop below.
  const LONG n = get(&group, &ICompositionGroup::get_Npts);
  const double shift = get(&dataset, &ISpectrumDataset::get_XShift);
  Points points{firstOf(arrayOf(group, &ICompositionGroup::get_BackgroundXValues), n),
                firstOf(arrayOf(group, counts), n)};
  // Without a peak the envelope is all zeros, so the sum below leaves the counts as they are.
  const std::vector<double> envelope =
      envelopeOf ? firstOf(arrayOf(*envelopeOf, &IPeak::get_EnvelopeArray), n) : std::vector<double>(points.xs.size());
  for (std::size_t i = 0; i < points.xs.size(); ++i) {
    points.xs[i] += shift;
    // The envelope is added before scaling: 50 counts and an envelope of 30, with offset 0 and
    // scale 2, are drawn at 160.
    points.ys[i] = drawnCounts(dataset, points.ys[i] + envelope[i]);
  }
  return points;
}

// A fresh series label from the viewer.
std::function<std::string()> labelsOf(_ViewCtl* viewer) {
  // Captures the bare pointer, so the function may only be called while the viewer lives.
  // ProfileCurve::draw calls it just when no series is held, hence a missing viewer goes unnoticed
  // while an existing curve is rewritten.
  return [viewer] {
    if (!viewer) vb::raise(vb::kObjectNotSet);
    com::Bstr label;
    COM_CHECK(viewer->get_Scounter(label.out()));
    return label.str();
  };
}

}  // namespace

BackGround::BackGround()
    : background_(std::make_unique<ProfileCurve>()), composite_(std::make_unique<ProfileCurve>()) {}

BackGround::~BackGround() {
  // Two separate guards: a failure on the first curve must not keep the second in the chart, nor
  // may an exception leave the destructor.
  skipFailure([&] { background_->remove(); });
  skipFailure([&] { composite_->remove(); });
}

bool BackGround::dataUpdate(ICompositionGroup** cg) {
  skipFailure([&] {
    if (!*cg) vb::raise(vb::kObjectNotSet);
    dataset_ = getObject(*cg, &ICompositionGroup::get_Parent);
  });
  if (!dataset_) return false;
  bool shown = false;
  // When Visible can't be read, shown stays false and nothing is drawn.
  skipFailure([&] { shown = flag(get(dataset_.get(), &ISpectrumDataset::get_Visible)); });
  if (!shown) return false;
  // The two curves are drawn in steps of their own, so one still appears when the other's array is
  // missing or too short.
  skipFailure([&] {
    const Points points = curveOf(**cg, *dataset_, &ICompositionGroup::get_BackgroundYValues);
    background_->draw(labelsOf(gsc_.get()), points.xs, points.ys);
  });
  skipFailure([&] {
    const Points points = curveOf(**cg, *dataset_, &ICompositionGroup::get_CompositeArray);
    composite_->draw(labelsOf(gsc_.get()), points.xs, points.ys);
  });
  return false;
}

// Tells whether the dataset is visible, not whether the curves are in the chart.
bool BackGround::visible() { return dataset_ && flag(get(dataset_.get(), &ISpectrumDataset::get_Visible)); }

void BackGround::setVisible(bool value) {
  // The peaks are switched first and the group's own curves after them. An error in the peak loop
  // goes to the caller and leaves these curves as they were.
  if (!group_) return;
  auto peaks = getObject(group_.get(), &ICompositionGroup::get_Peaks);
  // The peak list is counted from 1.
  for (LONG p = 1, count = get(peaks.get(), &IPeakList::get_Count); p <= count; ++p) {
    com::ComPtr<IPeak> peak;
    COM_CHECK(peaks->get_Item(p, peak.out()));
    // A peak without a bound object is handed to the viewer's AddPKExt first. ObjectRef is then
    // read again below, because the visible property is put on that object and not on the peak.
    if (!getObject(peak.get(), &IPeak::get_ObjectRef)) {
      if (!gsc_) vb::raise(vb::kObjectNotSet);
      IPeak* unbound = peak.get();
      COM_CHECK(gsc_->AddPKExt(&unbound));
    }
    com::putProperty(getObject(peak.get(), &IPeak::get_ObjectRef).get(), "visible", com::Variant(value));
  }
  if (value) {
    // Showing goes through dataUpdate, so the curves appear only if the dataset itself is visible.
    ICompositionGroup* group = group_.get();
    dataUpdate(&group);
    return;
  }
  skipFailure([&] { background_->remove(); });
  skipFailure([&] { composite_->remove(); });
}

SHORT BackGround::grapharray() { return background_->index(); }
SHORT BackGround::graphtarray() { return composite_->index(); }
com::ComPtr<ICompositionGroup> BackGround::backGrnd() { return group_; }
void BackGround::setBackGrnd(ICompositionGroup* value) { group_ = value; }
com::ComPtr<_ViewCtl> BackGround::gsc() { return gsc_; }
void BackGround::setGsc(_ViewCtl* value) { gsc_ = value; }
com::Variant BackGround::gsControl() { return chartObjectOf(background_->chart()); }

void BackGround::setGSControl(const VARIANT& value) {
  // Both curves must share one chart, so the Variant is resolved once and the composite takes the
  // background's result.
  background_->setChart(chartIn(value));
  composite_->setChart(background_->chart());
}

com::Variant BackGround::lseries() { return background_->seriesObject(); }
void BackGround::setLseries(const VARIANT& value) { background_->release(value); }
bool BackGround::composit() { return composite_->held(); }
void BackGround::setComposit(bool value) {
  // Only false has an effect: the composite's series is let go but stays in the chart. An empty
  // Variant counts as Nothing for release(). The property turns true again once dataUpdate has
  // drawn the composite.
  if (!value) composite_->release(com::Variant());
}
com::Variant BackGround::tlseries() { return composite_->seriesObject(); }
void BackGround::setTlseries(const VARIANT& value) { composite_->release(value); }
com::ComPtr<ISpectrumDataset> BackGround::spec() { return dataset_; }
void BackGround::setSpec(ISpectrumDataset* value) { dataset_ = value; }

PeakObj::PeakObj() : envelope_(std::make_unique<ProfileCurve>()) {}
PeakObj::~PeakObj() = default;

com::Variant PeakObj::dataUpdate(ICompositionGroup** cg, IPeak** pk) {
  if (!*cg || !*pk) vb::raise(vb::kObjectNotSet);
  spec_ = getObject(*cg, &ICompositionGroup::get_Parent);
  if (!spec_) vb::raise(vb::kObjectNotSet);
  // A held envelope is redrawn even when the peak is not fitted; a new one is made only for a
  // fitted peak.
  if (envelope_->held() || flag(get(*pk, &IPeak::get_IsFitted))) {
    // The background counts are the base and the peak's envelope is added to them, so the curve
    // stands on the background line.
    const Points points = curveOf(**cg, *spec_, &ICompositionGroup::get_BackgroundYValues, *pk);
    envelope_->draw(labelsOf(cdoc_.get()), points.xs, points.ys);
  }
  return {};
}

bool PeakObj::visible() { return spec_ && flag(get(spec_.get(), &ISpectrumDataset::get_Visible)); }

void PeakObj::setVisible(bool value) {
  // Without a dataset neither showing nor hiding does anything. Hiding deletes the series, and
  // showing draws it again from the group that is the peak's parent.
  if (!spec_) return;
  if (!value) return envelope_->remove();
  if (!pk_) vb::raise(vb::kObjectNotSet);
  const auto owner = getObject(pk_.get(), &IPeak::get_Parent);
  ICompositionGroup* group = owner.get();
  IPeak* peak = pk_.get();
  dataUpdate(&group, &peak);
}

SHORT PeakObj::grapharray() { return envelope_->index(); }
com::Variant PeakObj::lseries() { return envelope_->seriesObject(); }
void PeakObj::setLseries(const VARIANT& value) { envelope_->release(value); }
com::Variant PeakObj::gsControl() { return chartObjectOf(envelope_->chart()); }
void PeakObj::setGSControl(const VARIANT& value) { envelope_->setChart(chartIn(value)); }
com::ComPtr<_ViewCtl> PeakObj::cdoc() { return cdoc_; }
void PeakObj::setCdoc(_ViewCtl* value) { cdoc_ = value; }
com::ComPtr<_ViewCtl> PeakObj::gsc() { return gsc_; }
void PeakObj::setGsc(_ViewCtl* value) { gsc_ = value; }
com::ComPtr<ISpectrumDataset> PeakObj::spec() { return spec_; }
void PeakObj::setSpec(ISpectrumDataset* value) { spec_ = value; }
com::ComPtr<IPeak> PeakObj::pk() { return pk_; }
void PeakObj::setPk(IPeak* value) { pk_ = value; }

}  // namespace vornrun

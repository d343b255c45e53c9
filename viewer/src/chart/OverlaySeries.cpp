/*
 * Turns a composition group's stored arrays into drawable points and manages one chart series that
 * shows such points. The curve functions read energies and counts, add the dataset's shifts and
 * pass the counts through CountScale. OverlaySeries remembers a name rather than a pointer and
 * looks the series up on each use, so one deleted from the chart elsewhere is noticed instead of
 * dereferenced. The chart has to be set before create(), and create() has to come before update().
 */
#include "OverlaySeries.h"

#include <cmath>
#include <limits>

#include "Access.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "vb/Errors.h"

namespace viewer {

std::vector<double> numbersOf(const com::Variant& array) {
  // parray and pparray share storage in the VARIANT union, so this null test reads whichever
  // pointer the type calls for.
  if (!(array.type() & VT_ARRAY) || !array.parray) vb::raise(vb::kTypeMismatch);
  SAFEARRAY* copy = nullptr;
  // The values are read from a copy handed to the wrapper, so the caller's array is left alone. A
  // by-reference Variant holds one more level of pointer.
  COM_CHECK(SafeArrayCopy(array.type() & VT_BYREF ? *array.pparray : array.parray, &copy));
  const com::SafeArray owned(copy);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(owned.count()));
  for (LONG i = owned.lbound(); i <= owned.ubound(); ++i) values.push_back(owned.variantAt(i).toDouble());
  return values;
}

CountScale CountScale::of(ISpectrumDataset& dataset) {
  CountScale scale;
  scale.offset_ = get(&dataset, &ISpectrumDataset::get_YOffset);
  scale.scale_ = get(&dataset, &ISpectrumDataset::get_YScale);
  return scale;
}

double CountScale::operator()(double counts) const {
  // The offset goes in before the scale, and the cut is towards zero: counts 100.7 with offset 10
  // and scale 2 give 221.4, drawn as 221.
  const double drawn = std::trunc((counts + offset_) * scale_);
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  // Results outside the signed 32-bit range are held at its ends.
  return drawn < lowest ? lowest : drawn > highest ? highest : drawn;
}

namespace {

// The first n entries of an array Variant; an error when it holds fewer.
std::vector<double> firstOf(const com::Variant& array, LONG n) {
  std::vector<double> values = numbersOf(array);
  // A negative n turns into a huge size in the cast and so ends in the same error.
  if (values.size() < static_cast<std::size_t>(n)) com::fail(E_INVALIDARG);
  values.resize(static_cast<std::size_t>(n));
  return values;
}

com::Variant arrayOf(ICompositionGroup& group, HRESULT (ICompositionGroup::*property)(VARIANT*)) {
  com::Variant value;
  COM_CHECK((group.*property)(&value));
  return value;
}

GroupCurve curveOf(ICompositionGroup& group, ISpectrumDataset& dataset, HRESULT (ICompositionGroup::*counts)(VARIANT*),
                   IPeak* envelopeOf) {
  const LONG n = get(&group, &ICompositionGroup::get_Npts);
  const double shift = get(&dataset, &ISpectrumDataset::get_XShift) + get(&dataset, &ISpectrumDataset::get_BEShift);
  const CountScale scale = CountScale::of(dataset);
  // Both arrays are cut to n entries, as is the envelope below, so one index is valid for all
  // three in the loop.
  GroupCurve curve{firstOf(arrayOf(group, &ICompositionGroup::get_BackgroundXValues), n),
                   firstOf(arrayOf(group, counts), n)};
  std::vector<double> envelope;
  if (envelopeOf) {
    com::Variant array;
    COM_CHECK(envelopeOf->get_EnvelopeArray(&array));
    envelope = firstOf(array, n);
  }
  for (std::size_t i = 0; i < curve.energies.size(); ++i) {
    curve.energies[i] += shift;
    // The envelope is added before scaling so that the offset counts once: background 100 plus
    // envelope 50, with offset 10 and scale 2, gives 320.
    curve.counts[i] = scale(curve.counts[i] + (envelopeOf ? envelope[i] : 0));
  }
  return curve;
}

}  // namespace

GroupCurve backgroundCurve(ICompositionGroup& group, ISpectrumDataset& dataset, IPeak* envelopeOf) {
  return curveOf(group, dataset, &ICompositionGroup::get_BackgroundYValues, envelopeOf);
}

GroupCurve compositeCurve(ICompositionGroup& group, ISpectrumDataset& dataset) {
  return curveOf(group, dataset, &ICompositionGroup::get_CompositeArray, nullptr);
}

namespace {

bool isNothing(const VARIANT& value) {
  const com::Variant given(value);
  // Both an empty Variant and a null object reference count as Nothing.
  return given.type() == VT_EMPTY || (given.type() == VT_DISPATCH && !given.pdispVal);
}

}  // namespace

chart::Series* OverlaySeries::find() const { return chart_ && held() ? chart_->findSeries(name_) : nullptr; }

short OverlaySeries::index() const {
  const chart::Series* series = find();
  return series ? static_cast<short>(chart_->indexOf(*series)) : 0;
}

com::Variant OverlaySeries::seriesObject() const {
  const short at = index();
  if (at == 0) return com::Variant(static_cast<IDispatch*>(nullptr));
  com::ComPtr<ISeries> automation;
  COM_CHECK(chart::chartAutomation(chart_)->get_Series(at, automation.out()));
  return com::Variant(static_cast<IDispatch*>(automation.get()));
}

void OverlaySeries::release(const VARIANT& nothing) {
  if (!isNothing(nothing)) com::fail(E_INVALIDARG);
  name_.clear();
}

void OverlaySeries::create(const std::string& name, long colour, const std::vector<double>& xs,
                           const std::vector<double>& ys) {
  if (!chart_) vb::raise(vb::kObjectNotSet);
  chart::Series& series = chart_->addSeries(chart::scFastLine);
  series.style.change([&](chart::SeriesStyle& style) {
    style.name = name;
    style.colour = static_cast<chart::Colour>(colour);
  });
  // From here find() reaches the series, even if adding a point below fails.
  name_ = name;
  // ys must be at least as long as xs; the curves built by curveOf() have equal lengths.
  for (std::size_t i = 0; i < xs.size(); ++i) series.addXY(xs[i], ys[i], {}, static_cast<chart::Colour>(colour));
}

void OverlaySeries::update(std::optional<long> colour, const std::vector<double>& xs, const std::vector<double>& ys) {
  chart::Series* series = find();
  // Raised when no name is held and also when the named series has left the chart.
  if (!series) vb::raise(vb::kObjectNotSet);
  if (colour)
    series->style.change([&](chart::SeriesStyle& style) { style.colour = static_cast<chart::Colour>(*colour); });
  while (series->count() < xs.size()) series->addXY(1, 1, {}, 0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    series->setX(i, xs[i]);
    series->setY(i, ys[i]);
  }
}

void OverlaySeries::remove() {
  if (const short at = index(); at > 0) chart_->removeSeries(static_cast<std::size_t>(at));
  // Cleared even if the series was already gone, so held() turns false and a caller can create a
  // new one.
  name_.clear();
}

}  // namespace viewer

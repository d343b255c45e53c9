/*
 * Draws a dataset as a curve on the viewer's chart and keeps its colour, line style and visibility
 * in step with the dataset. bind() creates the object and registers it with the dataset;
 * dataUpdate() then creates or refreshes the series, restyles it and asks the bindings of the
 * peaks and groups to redraw. The curve is identified by seriesName_ alone, so clearing the name
 * lets go of it without deleting it. Updates are split into separate skipFailure blocks, so that
 * trouble in one is kept apart from the next.
 */
#include "SpectrumObject.h"

#include "Access.h"
#include "ViewCtlObject.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

// Series point i of a dataset of npts points: its drawn energy and counts, in rising energy.
std::pair<double, double> pointOf(ISpectrumDataset& dataset, LONG npts, LONG i) {
  double x = 0;
  LONG y = 0;
  // The series runs opposite to the dataset: with npts = 5, series point 0 reads dataset index 4
  // and point 4 reads index 0.
  COM_CHECK(dataset.TBEofIndex(npts - 1 - i, &x));
  COM_CHECK(dataset.get_TDPoint(npts - 1 - i, &y));
  return {x, static_cast<double>(y)};
}

// The closing point of an unscanned curve: the next whole electronvolt beyond one step past
// the last point, with the count of dataset index 0.
std::pair<double, double> closingPointOf(ISpectrumDataset& dataset, double lastX) {
  // The last series point shows dataset index 0 too, so the closing segment runs level.
  LONG first = 0;
  COM_CHECK(dataset.get_TDPoint(0, &first));
  const double step = get(&dataset, &ISpectrumDataset::get_DBe);
  return {IntPlus1(com::Variant(lastX + step)).toDouble(), static_cast<double>(first)};
}

}  // namespace

com::ComPtr<SpectrumObject> SpectrumObject::bind(const ViewerLink& viewer, ISpectrumDataset* dataset) {
  auto binding = com::make<SpectrumObject>();
  binding->viewer_ = viewer;
  // Without a live control chart_ stays null, and the binding exists but draws nothing.
  if (ViewCtlObject* control = viewerOf(viewer)) binding->chart_ = control->sharedSpectrumChart();
  binding->spec_ = dataset;
  // Registered last, so the dataset receives a binding whose members are already set. The dataset
  // must not be null.
  COM_CHECK(dataset->put_ObjectRef(static_cast<_Spectrum*>(binding.get())));
  return binding;
}

chart::Series* SpectrumObject::series() const {
  if (!chart_ || seriesName_.empty()) return nullptr;
  return chart_->findSeries(seriesName_);
}

double SpectrumObject::dataUpdate() {
  // A hidden dataset leaves the chart untouched here; taking the curve away is the work of
  // setVisible(false).
  if (!spec_ || !flag(get(spec_.get(), &ISpectrumDataset::get_Visible))) return 0;
  ISpectrumDataset& dataset = *spec_;
  // Kept outside the blocks and captured by reference, so the later steps see a series created in
  // the first one.
  chart::Series* curve = series();
  skipFailure([&] {
    const LONG npts = get(&dataset, &ISpectrumDataset::get_Npts);
    const bool scanned = flag(get(&dataset, &ISpectrumDataset::get_IsScanned));
    if (!chart_) return;
    // Lives to the end of this block, so the point changes made by build() or update() fall within
    // one batch.
    chart::BatchedChanges batch(*chart_);
    if (!curve) {
      ViewCtlObject* control = viewerOf(viewer_);
      if (!control) return;
      curve = &chart_->addSeries(chart::scFastLine);
      // The name is kept before the points are filled in, so series() finds the curve again even
      // if build() fails.
      seriesName_ = control->nextSeriesName();
      curve->style.change([&](chart::SeriesStyle& style) { style.name = seriesName_; });
      build(dataset, *curve, npts, scanned);
    } else {
      update(dataset, *curve, npts, scanned);
    }
  });
  // Still null when there is no chart or no live viewer to create the curve.
  if (!curve) return 0;
  skipFailure([&] { colour_ = colourOf(dataset, true); });
  skipFailure([&] {
    const LONG lineStyle =
        GetPropertyOr(getObject(&dataset, &ISpectrumDataset::get_Properties).get(), "LineStyle", com::Variant(0))
            .toLong();
    curve->style.change([&](chart::SeriesStyle& style) {
      style.colour = static_cast<chart::Colour>(colour_);
      style.pen.colour = static_cast<chart::Colour>(colour_);
      style.pen.style = static_cast<int>(lineStyle);
    });
  });
  // Peak curves are computed with the dataset's shifts and scale, so they have to follow each
  // update of the spectrum.
  skipFailure([&] { redrawGroups(dataset); });
  // The result is the largest energy on the curve, or 0 for a series without an extent.
  const auto extent = curve->extent();
  return extent ? extent->maxX : 0;
}

void SpectrumObject::build(ISpectrumDataset& dataset, chart::Series& curve, LONG npts, bool scanned) {
  colour_ = colourOf(dataset, false);
  curve.style.change([&](chart::SeriesStyle& style) { style.colour = static_cast<chart::Colour>(colour_); });
  curve.clear();
  for (LONG i = 0; i < npts; ++i) {
    const auto [x, y] = pointOf(dataset, npts, i);
    curve.addXY(x, y);
  }
  // The closing point is measured from the last point added, so an empty dataset gets none.
  if (!scanned && npts > 0) {
    const auto [x, y] = closingPointOf(dataset, curve.x(curve.count() - 1));
    curve.addXY(x, y);
  }
}

void SpectrumObject::update(ISpectrumDataset& dataset, chart::Series& curve, LONG npts, bool scanned) {
  // An unscanned dataset of 100 points wants 101, a scanned one 100, and an empty one 0 either
  // way.
  const std::size_t wanted = static_cast<std::size_t>(npts) + (!scanned && npts > 0 ? 1 : 0);
  while (curve.count() < wanted) curve.addXY(1, 1);
  while (curve.count() > wanted) curve.remove(curve.count() - 1);
  // The existing points are reused, and any (1, 1) placeholders added above are overwritten here
  // or by the closing point.
  for (LONG i = 0; i < npts; ++i) {
    const auto [x, y] = pointOf(dataset, npts, i);
    curve.setX(i, x);
    curve.setY(i, y);
  }
  if (wanted > static_cast<std::size_t>(npts)) {
    // Reads the x just rewritten in the loop, so this has to come after it.
    const auto [x, y] = closingPointOf(dataset, curve.x(npts - 1));
    curve.setX(npts, x);
    curve.setY(npts, y);
  }
}

LONG SpectrumObject::colourOf(ISpectrumDataset& dataset, bool nullAsZero) {
  auto properties = getObject(&dataset, &ISpectrumDataset::get_Properties);
  com::Variant stored;
  // A stored Color that converts to a 32-bit integer wins. A null one gives 0 if nullAsZero is
  // set; otherwise it fails the conversion and is replaced by a free colour.
  if (TryGetProperty(properties.get(), "Color", stored)) {
    if (stored.isNull() && nullAsZero) return 0;
    com::Variant colour;
    if (SUCCEEDED(stored.tryChange(VT_I4, colour))) return colour.lVal;
  }
  const auto free = static_cast<LONG>(chart_->freeSeriesColour(true));
  // Storing the chosen colour makes later calls return the same one instead of taking another from
  // the chart.
  PutElseAdd(properties.get(), "Color", com::Variant(free));
  return free;
}

void SpectrumObject::redrawGroups(ISpectrumDataset& dataset) {
  auto groups = getObject(&dataset, &ISpectrumDataset::get_CompositionGroups);
  // These collections count from 1, and the count is read once before the loop starts.
  for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g) {
    auto group = itemOf<ICompositionGroup>(groups.get(), g);
    auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
    for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p) {
      auto peak = itemOf<IPeak>(peaks.get(), p);
      // Each peak has its own block, and peaks without a binding are passed over. The call goes by
      // name with group and peak, the two arguments PeakObject::dataUpdate() takes.
      skipFailure([&] {
        if (auto binding = bindingOf(peak.get()))
          com::callMethod(
              binding.get(), "DataUpdate",
              {com::Variant(static_cast<IDispatch*>(group.get())), com::Variant(static_cast<IDispatch*>(peak.get()))});
      });
    }
    // The group's own binding comes after its peaks and is given the group alone.
    skipFailure([&] {
      if (auto binding = bindingOf(group.get()))
        com::callMethod(binding.get(), "DataUpdate", {com::Variant(static_cast<IDispatch*>(group.get()))});
    });
  }
}

void SpectrumObject::removeSeries() {
  if (series()) chart_->removeSeries(static_cast<std::size_t>(grapharray()));
  // Forgotten even when no series was found, so the next dataUpdate() creates a curve under a new
  // name.
  seriesName_.clear();
}

bool SpectrumObject::showsAsItsDatasetSays() const {
  // Two truth values are compared: a visible dataset without a curve gives false, and so does a
  // hidden one that is still drawn.
  return spec_ && (series() != nullptr) == flag(get(spec_.get(), &ISpectrumDataset::get_Visible));
}

bool SpectrumObject::visible() { return spec_ && flag(get(spec_.get(), &ISpectrumDataset::get_Visible)); }

void SpectrumObject::setVisible(bool value) {
  if (!spec_) return;
  // Written first, because dataUpdate() returns early unless the dataset's Visible is already set.
  skipFailure([&] { COM_CHECK(spec_->put_Visible(value ? VARIANT_TRUE : VARIANT_FALSE)); });
  // The group bindings are told before the spectrum's own curve is drawn or removed.
  skipFailure([&] {
    auto groups = getObject(spec_.get(), &ISpectrumDataset::get_CompositionGroups);
    for (LONG g = 1, count = countOf(groups.get()); g <= count; ++g)
      skipFailure([&] {
        if (auto binding = bindingOf(itemOf<ICompositionGroup>(groups.get(), g).get()))
          com::putProperty(binding.get(), "Visible", com::Variant(value));
      });
  });
  if (value)
    skipFailure([&] { dataUpdate(); });
  else
    skipFailure([&] { removeSeries(); });
}

SHORT SpectrumObject::grapharray() {
  if (!chart_ || seriesName_.empty()) return 0;
  chart::Series* curve = chart_->findSeries(seriesName_);
  return curve ? static_cast<SHORT>(chart_->indexOf(*curve)) : 0;
}

com::ComPtr<ISpectrumDataset> SpectrumObject::spec() { return spec_; }
void SpectrumObject::setSpec(ISpectrumDataset* value) { spec_ = value; }

com::ComPtr<_ViewCtl> SpectrumObject::cdoc() { return controlOf(viewer_); }
void SpectrumObject::setCdoc(_ViewCtl* value) { viewer_ = linkOf(value); }

bool SpectrumObject::sVisible() { return sVisible_; }
void SpectrumObject::setSVisible(bool value) { sVisible_ = value; }
LONG SpectrumObject::color() { return colour_; }
// Changes only the cached value; the next dataUpdate() that has a curve reads the dataset's Color
// again.
void SpectrumObject::setColor(LONG value) { colour_ = value; }

com::Variant SpectrumObject::lseries() {
  chart::Series* curve = series();
  if (!curve) return com::Variant(static_cast<IDispatch*>(nullptr));
  com::ComPtr<ISeries> automation;
  COM_CHECK(chart::chartAutomation(chart_)->get_Series(grapharray(), automation.out()));
  return com::Variant(static_cast<IDispatch*>(automation.get()));
}

// Other code only lets go of the series or the chart through these two.
void SpectrumObject::setLseries(const VARIANT& value) {
  const com::Variant given(value);
  if (given.type() != VT_EMPTY && !(given.type() == VT_DISPATCH && !given.pdispVal)) com::fail(E_INVALIDARG);
  seriesName_.clear();
}

com::Variant SpectrumObject::gsControl() {
  if (!chart_) return com::Variant(static_cast<IDispatch*>(nullptr));
  return com::Variant(static_cast<IDispatch*>(chart::chartAutomation(chart_).get()));
}

void SpectrumObject::setGSControl(const VARIANT& value) {
  const com::Variant given(value);
  if (given.type() != VT_EMPTY && !(given.type() == VT_DISPATCH && !given.pdispVal)) com::fail(E_INVALIDARG);
  // Only bind() sets chart_, so after this the binding no longer draws.
  chart_.reset();
}

}  // namespace viewer

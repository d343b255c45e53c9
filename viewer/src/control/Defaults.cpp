/*
 * Finds the annotation under a point and takes datasets or composition groups off the chart. The
 * search goes from the document's annotations through the visible datasets to their peaks and
 * stops at the first hit. The detach routines run their work as steps of one FirstFailure, so
 * later steps still run after a failure and one message is shown at the end.
 */
#include "Defaults.h"

#include "Access.h"
#include "Unbinding.h"
#include "ViewCtlObject.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// The bounds are exclusive: with a hot spot of 5 and px at 100, x matches from 96 to 104.
bool near(double px, double py, SHORT x, SHORT y) {
  const SHORT h = globals().hotspot;
  return px - h < x && x < px + h && py - h < y && y < py + h;
}

// Searches the visible annotations of a collection; anchors count when `anchors` says so
// for the binding found.
template <class AnchorRule>
com::ComPtr<IDispatch> pickIn(IAnnotationCollection* annotations, SHORT x, SHORT y, SHORT& which,
                              AnchorRule&& anchors) {
  for (LONG a = 1, count = countOf(annotations); a <= count; ++a) {
    auto annotation = itemOf<IAnnotation>(annotations, a);
    if (!flag(get(annotation.get(), &IAnnotation::get_Visible))) continue;
    const auto text = getObject(annotation.get(), &IAnnotation::get_ObjectRef);
    // An annotation that is not drawn cannot be picked.
    if (!text) continue;
    const auto at = [&](const char* member) { return com::getProperty(text.get(), member).toDouble(); };
    // The label point is tested before the anchor, so where both lie near the point the label
    // wins. `which` is written only on a hit.
    if (near(at("SDX"), at("SDY"), x, y)) {
      which = 1;
      return text;
    }
    if (anchors(text.get()) && near(at("SX"), at("SY"), x, y)) {
      which = 0;
      return text;
    }
  }
  return nullptr;
}

}  // namespace

com::ComPtr<IDispatch> FindAnnotationAt(IEDoc* doc, SHORT x, SHORT y, SHORT& which) {
  // Anchors of document annotations can always be picked; those of a dataset only when its binding
  // says LowerMovable, and those of peaks not at all.
  if (auto found = pickIn(getObject(doc, &IEDoc::get_Annotations).get(), x, y, which, [](IDispatch*) { return true; }))
    return found;
  auto datasets = getObject(doc, &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d) {
    auto dataset = itemOf<ISpectrumDataset>(datasets.get(), d);
    // A hidden dataset is passed over whole, its peaks' annotations included.
    if (!flag(get(dataset.get(), &ISpectrumDataset::get_Visible))) continue;
    if (auto found = pickIn(getObject(dataset.get(), &ISpectrumDataset::get_Annotations).get(), x, y, which,
                            [](IDispatch* text) { return com::getProperty(text, "LowerMovable").toBool(); }))
      return found;
    auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
    for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g) {
      auto peaks = getObject(itemOf<ICompositionGroup>(groups.get(), g).get(), &ICompositionGroup::get_Peaks);
      for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
        if (auto found = pickIn(getObject(itemOf<IPeak>(peaks.get(), p).get(), &IPeak::get_Annotations).get(), x, y,
                                which, [](IDispatch*) { return false; }))
          return found;
    }
  }
  return nullptr;
}

namespace {

void showFailure(const FirstFailure& steps) {
  if (steps.failed()) ui::msgBox("An error has occured.  The error was '" + steps.text() + "'");
}

}  // namespace

void DetachDatasetGraphics(ISpectrumDataset* ds, chart::Chart& chart) {
  if (!ds) return;
  FirstFailure steps;
  steps.run([&] {
    const auto doc = getObject(ds, &ISpectrumDataset::get_Parent);
    // A dataset without a parent counts as a failure here, which ends the routine before any
    // graphics are touched.
    if (!doc) vb::raise(vb::kObjectNotSet);
    COM_CHECK(getObject(doc.get(), &IEDoc::get_Datasets)->Remove(ds));
  });
  if (steps.failed()) return showFailure(steps);
  steps.run([&] {
    const auto binding = bindingOf(ds);
    if (!binding) return;
    // Hiding and series removal are steps of their own inside the outer one, so a failure in
    // either still lets the members be cleared and ObjectRef be cut.
    steps.run([&] { com::putProperty(binding.get(), "Visible", com::Variant(false)); });
    steps.run([&] { removeSeriesOf(binding.get(), "grapharray", &chart); });
    clearMembers(binding.get(), {"cdoc", "GSControl", "Spec"});
    COM_CHECK(ds->put_ObjectRef(nullptr));
  });
  steps.run([&] {
    removeAnnotations(*getObject(ds, &ISpectrumDataset::get_Annotations),
                      {"parent", "GSControl", "ParentAnnot", "Spec"}, true);
  });
  com::ComPtr<ICompositionGroupCollection> groups;
  steps.run([&] { groups = getObject(ds, &ISpectrumDataset::get_CompositionGroups); });
  // The groups are emptied but not removed from the dataset, unlike in DetachCompositionGraphics.
  for (LONG g = groups ? countOf(groups.get()) : 0; g >= 1; --g)
    steps.run([&] {
      emptyGroup(*itemOf<ICompositionGroup>(groups.get(), g), &chart, {"GSControl", "parent", "ParentAnnot"}, steps);
    });
  showFailure(steps);
}

void DetachCompositionGraphics(const std::shared_ptr<chart::Chart>& chart, ISpectrumDataset* ds) {
  if (!ds) return;
  FirstFailure steps;
  com::ComPtr<ICompositionGroupCollection> groups;
  steps.run([&] { groups = getObject(ds, &ISpectrumDataset::get_CompositionGroups); });
  // Counting down matters because each pass removes its group: with three groups, removing number
  // 3 leaves 1 and 2 where they were, while counting up would skip some.
  for (LONG g = groups ? countOf(groups.get()) : 0; g >= 1; --g)
    steps.run([&] {
      auto group = itemOf<ICompositionGroup>(groups.get(), g);
      // The group is emptied before Remove, while it is still a member of the dataset. A failure
      // inside emptyGroup that is recorded in `steps` does not by itself prevent the removal.
      emptyGroup(*group, chart.get(), {"GSControl", "parent"}, steps);
      COM_CHECK(groups->Remove(group.get()));
    });
  showFailure(steps);
}

}  // namespace viewer

/*
 * Cuts the links between data objects and the chart: a series is removed by the index its binding
 * holds, then the binding's members are emptied, then the object lets go of the binding.
 * emptyGroup applies this to a whole group, from peaks and their annotations up to the group's own
 * series.
 */
#include "Unbinding.h"

#include "Access.h"
#include "OverlaySeries.h"
#include "chart/Chart.h"

namespace viewer {

void clearMembers(IDispatch* binding, std::initializer_list<const char*> names) {
  if (!binding) return;
  for (const char* name : names)
    skipFailure([&] { com::putProperty(binding, name, com::Variant(static_cast<IDispatch*>(nullptr))); });
}

void removeSeriesOf(IDispatch* binding, const char* indexMember, chart::Chart* chart) {
  // An index of 3 removes series 3; 0 or a negative value leaves the chart alone.
  const long index = com::getProperty(binding, indexMember).toLong();
  if (index <= 0) return;
  // Keeps the chart found through the binding alive until the removal is done.
  std::shared_ptr<chart::Chart> own;
  if (!chart) {
    own = chartIn(com::getProperty(binding, "GSControl"));
    chart = own.get();
  }
  if (chart) chart->removeSeries(static_cast<std::size_t>(index));
}

void unbindPeak(IPeak& peak, chart::Chart* chart) {
  const auto binding = bindingOf(&peak);
  if (!binding) return;
  // Must come before clearMembers, which empties the GSControl member that the removal may need to
  // find the chart.
  removeSeriesOf(binding.get(), "grapharray", chart);
  clearMembers(binding.get(), {"lseries", "GSControl", "cdoc", "gsc", "pk", "Spec"});
  COM_CHECK(peak.put_ObjectRef(nullptr));
}

void clearGroupBinding(ICompositionGroup& group, chart::Chart* chart) {
  const auto binding = bindingOf(&group);
  if (!binding) return;
  removeSeriesOf(binding.get(), "grapharray", chart);
  removeSeriesOf(binding.get(), "graphtarray", chart);
  clearMembers(binding.get(), {"lseries", "tlseries", "GSControl", "gsc", "BackGrnd", "Spec"});
}

void removeAnnotations(IAnnotationCollection& annotations, std::initializer_list<const char*> members, bool all) {
  // Counts down so that a removal does not shift the items still to be visited.
  for (LONG a = countOf(&annotations); a >= 1; --a) {
    auto annotation = itemOf<IAnnotation>(&annotations, a);
    const auto binding = bindingOf(annotation.get());
    if (!binding && !all) continue;
    clearMembers(binding.get(), members);
    COM_CHECK(annotation->put_ObjectRef(nullptr));
    COM_CHECK(annotations.Remove(annotation.get()));
  }
}

void emptyGroup(ICompositionGroup& group, chart::Chart* chart, std::initializer_list<const char*> annotationMembers,
                FirstFailure& steps) {
  com::ComPtr<IPeakList> peaks;
  steps.run([&] { peaks = getObject(&group, &ICompositionGroup::get_Peaks); });
  for (LONG p = peaks ? countOf(peaks.get()) : 0; p >= 1; --p)
    steps.run([&] {
      auto peak = itemOf<IPeak>(peaks.get(), p);
      // Has a step of its own, so that a failure here still lets the peak be removed below.
      steps.run([&] { unbindPeak(*peak, chart); });
      steps.run([&] { removeAnnotations(*getObject(peak.get(), &IPeak::get_Annotations), annotationMembers, true); });
      COM_CHECK(peaks->Remove(peak.get()));
    });
  steps.run([&] { clearGroupBinding(group, chart); });
}

}  // namespace viewer

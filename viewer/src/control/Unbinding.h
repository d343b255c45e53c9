#pragma once
// Taking the drawings of groups, peaks and annotations off the chart and out of their data
// objects, as the removals do it.
#include <initializer_list>
#include <string>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace chart {
class Chart;
}

namespace viewer {

// Sets each named member of a binding to Nothing; a member it lacks is passed over.
void clearMembers(IDispatch* binding, std::initializer_list<const char*> names);
// Removes the series at the index the binding's member gives, when above 0, from the chart
// (the binding's own GSControl when none is given).
void removeSeriesOf(IDispatch* binding, const char* indexMember, chart::Chart* chart = nullptr);

// Takes a peak's envelope off the chart, clears its binding and unbinds it.
void unbindPeak(IPeak& peak, chart::Chart* chart = nullptr);
// Takes a group's background and composite series off the chart and clears its binding.
void clearGroupBinding(ICompositionGroup& group, chart::Chart* chart = nullptr);
// Unbinds the bound annotations of a collection, last first, clearing those members of their
// bindings, and removes them from it; with `all` the unbound ones go too.
void removeAnnotations(IAnnotationCollection& annotations, std::initializer_list<const char*> members, bool all);

// Runs steps that go on past a failure and keeps the first failure's text.
class FirstFailure {
 public:
  template <class Step>
  void run(Step&& step) {
    try {
      step();
    } catch (const std::exception& error) {
      SetErrorInfo(0, nullptr);
      if (text_.empty()) text_ = error.what();
    }
  }
  bool failed() const { return !text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Takes every peak of the group off the chart and out of it, last first, with their
// annotations (clearing those members of their bindings), then the group's own series;
// each failing step is kept in `steps` and passed over.
void emptyGroup(ICompositionGroup& group, chart::Chart* chart, std::initializer_list<const char*> annotationMembers,
                FirstFailure& steps);

}  // namespace viewer

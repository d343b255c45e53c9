#pragma once
// The peak selection of the satellite and background modes: the selected peak, the mode's
// mark over its range, and the element list that identifies it and measures the mark.
#include "ChartInteraction.h"
#include "ListFollower.h"
#include "com/Variant.h"

namespace viewer {

class PeakSelection {
 public:
  // `launcher` is the mode object the element list reads the mark from.
  PeakSelection(ChartInteraction& interaction, IDispatch* launcher);

  com::ComPtr<IPeak> currentPeak() const { return currentPeak_; }
  // The mark takes the peak's range and the element list the peak; none changes nothing.
  void setCurrentPeak(IPeak* peak);
  void dropPeak() { currentPeak_ = nullptr; }
  com::Variant markLink();
  // The element list loaded (not shown) for the current spectrum, and the mark made with the
  // list's background.
  void SetPeak();
  // The mark emptied and hidden.
  void UnSetPeak();
  // The list's background option: 0 None, 1 Linear, 2 Shirley, -1 none.
  SHORT SetBkGrnd();
  com::Variant resetElementList();

 private:
  ChartInteraction& interaction_;
  IDispatch* launcher_;
  ListFollower list_;
  com::ComPtr<IPeak> currentPeak_;
};

}  // namespace viewer

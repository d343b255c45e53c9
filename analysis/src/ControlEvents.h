#pragma once
// The main window's subscriptions to the events of the controls it hosts, and the object
// through which the controls reach the window by name.
#include <vector>

#include "com/Com.h"
#include "com/EventAdvice.h"

namespace analysis {

class frmPlotwise;

// The window's automation face: CurrentProject, getpgraph, ClearLineStats and ViewCtl1.
com::ComPtr<IDispatch> makePlotwiseFace(frmPlotwise& window);

class ControlEvents {
 public:
  explicit ControlEvents(frmPlotwise& window);
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

 private:
  std::vector<com::EventAdvice> advices_;
};

}  // namespace analysis

#pragma once
// Peak marking mode ("P"): marks a range of the current spectrum for the element list's peak
// fit, and selects fitted peaks again.
#include <string>

#include "ChartInteraction.h"
#include "ListFollower.h"
#include "ViewMode.h"
#include "com/ClassInfo.h"
#include "com/Implement.h"
#include "interfaces/ActiveBar.h"

namespace viewer {

class PeakMode : public com::Object<_PeakModeImpl<PeakMode>, com::SupportsErrorInfo<_PeakMode>,
                                    com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::PeakMode>>,
                 public ViewMode {
 public:
  TARNEX_DECL__PEAKMODE

  PeakMode();

  void setViewctl(_ViewCtl* viewer) { setViewCtl(viewer); }
  bool enter(SHORT, bool);
  void leave();
  ChartInteraction& interaction() { return interaction_; }

 private:
  ChartInteraction::Hooks hooks();

  ChartInteraction interaction_;
  ListFollower list_;
  com::ComPtr<IActiveBar> activeBar_;
  std::string mmode_;
  com::ComPtr<IPeak> currentPeak_;
};

}  // namespace viewer

#pragma once
// Area marking mode ("A"): marks a range of the current spectrum along its curve for the
// element list to measure and identify, and selects measured areas again.
#include <QPointer>
#include <string>

#include "ChartInteraction.h"
#include "ListFollower.h"
#include "ViewMode.h"
#include "com/ClassInfo.h"
#include "com/Implement.h"

namespace viewer {

class ElementListForm;

class AreaMode : public com::Object<_AreaModeImpl<AreaMode>, com::SupportsErrorInfo<_AreaMode>,
                                    com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::AreaMode>>,
                 public ViewMode {
 public:
  TARNEX_DECL__AREAMODE

  AreaMode();

  bool enter(SHORT, bool);
  void leave();
  ChartInteraction& interaction() { return interaction_; }

 private:
  ChartInteraction::Hooks hooks();

  ChartInteraction interaction_;
  com::ComPtr<IDispatch> markerCol_;
  std::string mmode_;
  com::ComPtr<IPeak> currentPeak_;
  ListFollower list_;
};

}  // namespace viewer

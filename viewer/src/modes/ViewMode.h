#pragma once
// The member set every mode object of the viewer offers to the mode dispatcher.
#include <memory>

#include "com/Com.h"
#include "com/Variant.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class ViewMode {
 public:
  virtual ~ViewMode() = default;

  // The chart whose events the mode follows while it is set; null lets it go.
  virtual void setChartObj(IDispatch* chart) = 0;
  // The viewer owns its modes: a mode holds it by its link (ViewerLink), never by reference.
  virtual void setViewctl(_ViewCtl* viewer) = 0;
  virtual com::ComPtr<IEDoc> specDoc() = 0;
  virtual void setSpecDoc(IEDoc* doc) = 0;
  // Enters the mode; the tool modes take the panel choice (0 run at once, 1 show the panel,
  // 2 neither) and answer whether they entered.
  virtual bool enter(SHORT shoFrm, bool newSetup) = 0;
  virtual void leave() = 0;
  // Key code and shift state (1 Shift, 2 Ctrl, 4 Alt), by reference; answer an empty value.
  virtual com::Variant keydown(SHORT* keycode, SHORT* Shift) = 0;
  virtual com::Variant keyUp(SHORT* keycode, SHORT* Shift) = 0;
  virtual com::ComPtr<IPeak> currentPeak() = 0;
  // Taken by the modes that select peaks (area, peak, satellite and background); the others
  // keep no settable peak.
  virtual void setCurrentPeak(IPeak*) {}
  // Taken by the zoom, area and peak modes.
  virtual void setActiveBar(IDispatch*) {}
  // Taken by the add, subtract and smooth modes.
  virtual void setPopDualMode(IDispatch*) {}
};

// A mode object held by the dispatcher; a component object stays alive while it is held.
using ViewModePtr = std::shared_ptr<ViewMode>;

template <class T>
ViewModePtr holdMode(com::ComPtr<T> object) {
  T* mode = object.get();
  return ViewModePtr(mode, [object](ViewMode*) mutable { object.reset(); });
}

}  // namespace viewer

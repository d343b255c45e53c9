#pragma once
// The satellite ("ST") and background ("SB") subtraction modes: a tool kit set to the mode's
// code, and the selection of fitted peaks for the element list with the mode's mark. The
// satellite mode has the tool parameters panel; the background mode hands its mark to the tool
// kit, whose F10 subtracts the background over it.
#include <memory>

#include "PeakSelection.h"
#include "SingleSpectrumModes.h"

namespace viewer {

class SubSatelliteMode
    : public com::Object<_SubSatelliteModeImpl<SubSatelliteMode>, com::SupportsErrorInfo<_SubSatelliteMode>>,
      public ToolMode {
 public:
  SubSatelliteMode();

  // The mode keeps no pop-up menu.
  com::ComPtr<IDispatch> popDualMode() { return nullptr; }
  void setPopDualMode(IDispatch*) override {}
  void setViewCtl(_ViewCtl* viewer) { setViewctl(viewer); }
  bool setSubSatellite(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetSubSatellite() { leave(); }
  void setPeak() { selection_.SetPeak(); }
  void unSetPeak() { selection_.UnSetPeak(); }
  com::Variant markLink() { return selection_.markLink(); }
  com::ComPtr<IPeak> currentPeak() override { return selection_.currentPeak(); }
  void setCurrentPeak(IPeak* peak) override { selection_.setCurrentPeak(peak); }

 private:
  PeakSelection selection_;
};

class SubBkgrndMode : public com::Object<_SubBkgrndModeImpl<SubBkgrndMode>, com::SupportsErrorInfo<_SubBkgrndMode>>,
                      public ViewMode {
 public:
  SubBkgrndMode();

  com::ComPtr<IDispatch> popDualMode() { return popDualMode_; }
  void setPopDualMode(IDispatch* menu) override { popDualMode_ = menu; }
  void setChartObj(IDispatch* chart) override { interaction_.setChart(chart); }
  void setViewctl(_ViewCtl* viewer) override { interaction_.setViewer(viewer); }
  void setViewCtl(_ViewCtl* viewer) { setViewctl(viewer); }
  com::ComPtr<IEDoc> specDoc() override { return interaction_.document(); }
  void setSpecDoc(IEDoc* doc) override { interaction_.setDocument(doc); }
  bool enter(SHORT, bool) override { return setSubBkgrnd(); }
  void leave() override { unSetSubBkgrnd(); }
  bool setSubBkgrnd();
  void unSetSubBkgrnd();
  com::Variant keydown(SHORT* keycode, SHORT* Shift) override;
  com::Variant keyUp(SHORT*, SHORT*) override { return {}; }
  void setPeak() { selection_.SetPeak(); }
  void unSetPeak() { selection_.UnSetPeak(); }
  com::Variant markLink() { return selection_.markLink(); }
  com::ComPtr<IPeak> currentPeak() override { return selection_.currentPeak(); }
  void setCurrentPeak(IPeak* peak) override { selection_.setCurrentPeak(peak); }
  com::Variant resetElementList() { return selection_.resetElementList(); }

  ToolKit* kit() const { return kit_.get(); }
  ChartInteraction& interaction() { return interaction_; }

 private:
  ChartInteraction::Hooks hooks();

  ChartInteraction interaction_;
  PeakSelection selection_;
  com::ComPtr<IDispatch> popDualMode_;
  std::unique_ptr<ToolKit> kit_;
};

}  // namespace viewer

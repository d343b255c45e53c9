#pragma once
// The tool modes that work on the current spectrum alone: integrate ("IS"), differentiate
// ("DS") and smooth ("S"). While current a mode owns a tool kit set to its code, shows or
// hides the tool parameters panel, runs the tool at "&Do It", hands keys to the tool kit and
// follows the chart as the other tool modes do (the tool kit's markers first).
#include <memory>

#include "ChartInteraction.h"
#include "ToolKit.h"
#include "ViewMode.h"
#include "com/Implement.h"

namespace viewer {

// What tells the modes apart.
struct SingleSpectrumKind {
  const char* code;
  const char* setTitle;
  const char* unSetTitle;
  // The smooth mode's reduced chart handling: no pop-up menu, no drag, mark or selection.
  bool reducedChart;
};

class SingleSpectrumMode : public ViewMode {
 public:
  explicit SingleSpectrumMode(const SingleSpectrumKind& kind);
  ~SingleSpectrumMode() override;

  SHORT hidx() { return hidx_; }
  void setHidx(SHORT value) { hidx_ = value; }
  com::ComPtr<IDispatch> markerCol();
  void setMarkerCol(IDispatch* value) { markerCol_ = value; }
  com::ComPtr<IDispatch> popDualMode() { return popDualMode_; }
  void setPopDualMode(IDispatch* value) override { popDualMode_ = value; }
  void setChartObj(IDispatch* chart) override { interaction_.setChart(chart); }
  void setViewctl(_ViewCtl* viewer) override { interaction_.setViewer(viewer); }
  com::ComPtr<IEDoc> specDoc() override { return interaction_.document(); }
  void setSpecDoc(IEDoc* doc) override { interaction_.setDocument(doc); }
  void setActiveBar(IDispatch* bar) override { activeBar_ = bar; }
  com::Variant keydown(SHORT* keycode, SHORT* Shift) override;
  com::Variant keyUp(SHORT*, SHORT*) override { return {}; }
  com::Variant resetElementList();
  // These modes keep no peak.
  com::ComPtr<IPeak> currentPeak() override { return nullptr; }

  bool enter(SHORT shoFrm, bool newSetup) override;
  void leave() override;

  ToolKit* kit() const { return kit_.get(); }
  ChartInteraction& interaction() { return interaction_; }

 private:
  ChartInteraction::Hooks hooks();
  void showMenu(int x, int y);
  void dropExecute();

  SingleSpectrumKind kind_;
  ChartInteraction interaction_;
  SHORT hidx_ = 0;
  com::ComPtr<IDispatch> markerCol_;
  com::ComPtr<IDispatch> popDualMode_;
  com::ComPtr<IDispatch> activeBar_;
  std::unique_ptr<ToolKit> kit_;
  int execute_ = 0;
};

class IntegrateMode : public com::Object<_IntegrateModeImpl<IntegrateMode>, com::SupportsErrorInfo<_IntegrateMode>>,
                      public SingleSpectrumMode {
 public:
  IntegrateMode();
  bool setIntegrate(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetIntegrate() { leave(); }
};

class DifferentiateMode
    : public com::Object<_DifferentiateModeImpl<DifferentiateMode>, com::SupportsErrorInfo<_DifferentiateMode>>,
      public SingleSpectrumMode {
 public:
  DifferentiateMode();
  bool setDifferentiate(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetDifferentiate() { leave(); }
};

// Private to the library: reached only through the dispatcher.
class SmoothMode : public SingleSpectrumMode {
 public:
  SmoothMode();
};

}  // namespace viewer

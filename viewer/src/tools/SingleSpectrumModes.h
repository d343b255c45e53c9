#pragma once
// The tool modes with the tool parameters panel: the outline they share, and those that work on
// the current spectrum alone: integrate ("IS"), differentiate ("DS") and smooth ("S"). While
// current a mode owns a tool kit set to its code, shows or hides the panel, runs the tool at
// "&Do It", hands keys to the tool kit and follows the chart (the tool kit's markers first).
#include <memory>

#include "ChartInteraction.h"
#include "ToolKit.h"
#include "ViewMode.h"
#include "com/Implement.h"

namespace viewer {

// What tells the modes apart.
struct ToolModeKind {
  const char* code;
  const char* setTitle;
  const char* unSetTitle;
  // The smooth mode's reduced chart handling: no pop-up menu, no drag, mark or selection.
  bool reducedChart;
  // A right press shows the viewer's spectrum pop-up menu.
  bool rightMenu;
  // A press in a measured range or a release on a peak's label selects that peak for the
  // element list, without element-line marks.
  bool selectsPeaks;
};

// The viewer's spectrum pop-up menu at the pointer, when there is a current spectrum; scrolling
// goes off. A failure shows nothing.
void showSpectrumMenu(ChartInteraction& interaction, int x, int y);
// The chart's zoom switched on or off; nothing without a chart.
void setToolZoom(chart::Chart* chart, bool on);
// Scrolling in both directions again, as a tool mode leaves it.
void scrollBoth(chart::Chart* chart);

class ToolMode : public ViewMode {
 public:
  explicit ToolMode(const ToolModeKind& kind);
  ~ToolMode() override;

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

 protected:
  // Called with the new tool kit before the chart's zoom goes off; false ends the entry.
  virtual bool prepareKit(ToolKit&, SHORT) { return true; }
  // Called first when the mode is left.
  virtual void beforeLeaving() {}

 private:
  ChartInteraction::Hooks hooks();
  void dropExecute();

  ToolModeKind kind_;
  ChartInteraction interaction_;
  SHORT hidx_ = 0;
  com::ComPtr<IDispatch> markerCol_;
  com::ComPtr<IDispatch> popDualMode_;
  com::ComPtr<IDispatch> activeBar_;
  std::unique_ptr<ToolKit> kit_;
  int execute_ = 0;
};

class IntegrateMode : public com::Object<_IntegrateModeImpl<IntegrateMode>, com::SupportsErrorInfo<_IntegrateMode>>,
                      public ToolMode {
 public:
  IntegrateMode();
  bool setIntegrate(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetIntegrate() { leave(); }
};

class DifferentiateMode
    : public com::Object<_DifferentiateModeImpl<DifferentiateMode>, com::SupportsErrorInfo<_DifferentiateMode>>,
      public ToolMode {
 public:
  DifferentiateMode();
  bool setDifferentiate(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetDifferentiate() { leave(); }
};

// Private to the library: reached only through the dispatcher.
class SmoothMode : public ToolMode {
 public:
  SmoothMode();
};

}  // namespace viewer

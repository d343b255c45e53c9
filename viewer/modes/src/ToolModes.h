#pragma once
// The spectrum tool modes as the dispatcher makes them.
#include "ViewMode.h"
#include "ViewerLink.h"

namespace viewer {

ViewerLink linkOf(_ViewCtl* control);

// The mode of a tool code: "AS", "SS", "SB", "ST", "IS", "DS" or "S".
ViewModePtr makeToolMode(const char* code);

// Holds a tool mode's place until the tool exists: it keeps what the dispatcher hands it and
// enters without doing anything.
class ToolModeStandIn : public ViewMode {
 public:
  void setChartObj(IDispatch* chart) override { chart_ = chart; }
  void setViewctl(_ViewCtl* viewer) override { viewer_ = linkOf(viewer); }
  com::ComPtr<IEDoc> specDoc() override { return doc_; }
  void setSpecDoc(IEDoc* doc) override { doc_ = doc; }
  bool enter(SHORT, bool) override { return true; }
  void leave() override {}
  com::Variant keydown(SHORT*, SHORT*) override { return {}; }
  com::Variant keyUp(SHORT*, SHORT*) override { return {}; }
  com::ComPtr<IPeak> currentPeak() override { return nullptr; }

 private:
  com::ComPtr<IDispatch> chart_;
  ViewerLink viewer_;
  com::ComPtr<IEDoc> doc_;
};

}  // namespace viewer

#pragma once
// The end marks of marked areas: after every repaint of the viewer's chart, a line at each
// end of an area of the current spectrum, from the bottom of the plot up to the end's counts.
#include <memory>
#include <vector>

#include "Endmarkdef.h"
#include "ChartFollower.h"
#include "ViewerLink.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class EndMarkObject : public com::Object<_EndMarkImpl<EndMarkObject>, com::SupportsErrorInfo<_EndMark>,
                                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::EndMark>> {
 public:
  TARNEX_DECL__ENDMARK

  void follow(std::shared_ptr<chart::Chart> chart);
  // Draws the marks of the current spectrum on a chart being painted.
  void draw(chart::ChartCanvas& canvas);
  std::size_t count() const { return marks_.size(); }

 private:
  // The marks of the link's two ends, first end first.
  std::vector<com::ComPtr<EndmarkdefObject>> endsOfLink(LONG colour, bool measured);
  bool inCollection(EndmarkdefObject& mark);

  ChartFollower drawing_;
  std::vector<com::ComPtr<EndmarkdefObject>> marks_;
  com::ComPtr<_Dlink> markLink_;
  ViewerLink cdoc_;
  com::ComPtr<ISpectrumDataset> spectrum_;
};

}  // namespace viewer

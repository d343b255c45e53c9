#pragma once
// Element-line marks: after every repaint of the viewer's chart, one vertical line per mark
// rising from the bottom of the plot by a height proportional to the line's cross-section.
#include <memory>

#include "MarkDef.h"
#include "ChartFollower.h"
#include "ViewerLink.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class DataMarkObject : public com::Object<_DataMarkImpl<DataMarkObject>, com::SupportsErrorInfo<_DataMark>,
                                          com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::DataMark>> {
 public:
  TARNEX_DECL__DATAMARK

  DataMarkObject();
  void follow(std::shared_ptr<chart::Chart> chart);

 private:
  void draw(chart::ChartCanvas& canvas);

  ChartFollower drawing_;
  com::ComPtr<MarkCollectionObject> marks_;
  ViewerLink cdoc_;
  com::ComPtr<ISpectrumDataset> spec_;
  LONG colour_ = 0;
};

}  // namespace viewer

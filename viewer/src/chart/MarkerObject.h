#pragma once
// A vertical line at an energy, drawn with one series of the viewer's chart.
#include <memory>

#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
}

namespace viewer {

class MarkerObject : public com::Object<_MarkerImpl<MarkerObject>, com::SupportsErrorInfo<_Marker>,
                                        com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Marker>> {
 public:
  TARNEX_DECL__MARKER

  static com::ComPtr<MarkerObject> on(std::shared_ptr<chart::Chart> chart, SHORT seriesIndex);
  // Lets go of the series and the chart.
  void release();

 private:
  std::shared_ptr<chart::Chart> chart_;
  double dataX_ = 0;
  bool visible_ = false;
  SHORT grapharray_ = 0;
};

}  // namespace viewer

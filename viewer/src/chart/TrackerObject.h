#pragma once
// The cursor tracker: after every drawing of the viewer's chart it marks the current
// spectrum's point under the pointer (or the point chosen with Left and Right) with a short
// vertical tick and reports that point's energy and counts.
#include <functional>
#include <memory>

#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class TrackerObject : public com::Object<_TrackerImpl<TrackerObject>, com::SupportsErrorInfo<_Tracker>,
                                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Tracker>,
                                         com::ConnectionPointContainer> {
 public:
  TARNEX_DECL__TRACKER

  TrackerObject();
  ~TrackerObject() override;

  // Follows the drawings of the chart for the viewer; `report` hears every Track.
  void follow(std::shared_ptr<chart::Chart> chart, ViewerLink viewer,
              std::function<void(double energy, double counts)> report);

 private:
  void afterDraw(chart::ChartCanvas& canvas);
  com::ComPtr<ISpectrumDataset> currentSpectrum() const;

  com::ConnectionPoint* events_;
  std::shared_ptr<chart::Chart> chart_;
  ViewerLink viewer_;
  std::function<void(double, double)> report_;
  int listener_ = 0;
  LONG hidx_ = 0;
  bool keyMoved_ = false;
};

}  // namespace viewer

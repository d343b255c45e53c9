#pragma once
// The binding of a composition group: its background curve and, when asked, its composite
// curve as line series of the viewer's chart.
#include "OverlaySeries.h"
#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class BackGroundObject
    : public com::Object<_BackGroundImpl<BackGroundObject>, com::SupportsErrorInfo<_BackGround>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::BackGround>> {
 public:
  TARNEX_DECL__BACKGROUND

  ~BackGroundObject() override;

 private:
  void draw(OverlaySeries& series, const std::vector<double>& xs, const std::vector<double>& ys);

  OverlaySeries background_;
  OverlaySeries composite_;
  ViewerLink gsc_;
  com::ComPtr<ICompositionGroup> group_;
  com::ComPtr<ISpectrumDataset> dataset_;
  bool composit_ = false;
};

}  // namespace viewer

#pragma once
// The binding of a fitted peak: its envelope, lying on its group's background, as a line
// series of the viewer's chart.
#include "OverlaySeries.h"
#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class PeakObject : public com::Object<_peakobjImpl<PeakObject>, com::SupportsErrorInfo<_peakobj>,
                                      com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::peakobj>> {
 public:
  TARNEX_DECL__PEAKOBJ

 private:
  OverlaySeries envelope_;
  ViewerLink cdoc_;
  ViewerLink gsc_;
  com::ComPtr<ISpectrumDataset> spec_;
  com::ComPtr<IPeak> pk_;
};

}  // namespace viewer

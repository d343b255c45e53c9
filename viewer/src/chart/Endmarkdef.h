#pragma once
// One end mark: a line at an end of a marked area, from the bottom of the plot up to the spectrum.
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class EndmarkdefObject
    : public com::Object<_EndmarkdefImpl<EndmarkdefObject>, com::SupportsErrorInfo<_Endmarkdef>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Endmarkdef>> {
 public:
  TARNEX_DECL__ENDMARKDEF

 private:
  double be_ = 0;
  double idx_ = 0;
  LONG colour_ = 0;
  bool measured_ = false;
  com::ComPtr<ISpectrumDataset> spec_;
  bool visible_ = false;
};

}  // namespace viewer

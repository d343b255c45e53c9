#pragma once
// The display settings of one spectrum: its "Color" entry, visibility, temporary flag and
// display transform, taken when an add or subtract tool starts and given back when it ends.
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class pdSpecSettings
    : public com::Object<_pdSpecSettingsImpl<pdSpecSettings>, com::SupportsErrorInfo<_pdSpecSettings>> {
 public:
  TARNEX_DECL__PDSPECSETTINGS

 private:
  LONG SpecColor = 0;
  bool SpecVisible = false;
  bool SpecNotTemp = false;
  double SpecXShift = 0.0;
  double SpecYOffset = 0.0;
  double SpecYScale = 1.0;
};

}  // namespace viewer

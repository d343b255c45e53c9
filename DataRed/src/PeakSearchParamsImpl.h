#pragma once
// The peak search's tuning coefficients, shared by every search in the process.
#include "SpectrelModule.h"

class TPeakSearchParamsImpl
    : public com::Object<IPeakSearchParamsImpl<TPeakSearchParamsImpl>, com::SupportsErrorInfo<IPeakSearchParams>>,
      public spectrel::ReportsAs<CLSID_PeakSearchParams> {
 public:
  TARNEX_DECL_IPEAKSEARCHPARAMS
};

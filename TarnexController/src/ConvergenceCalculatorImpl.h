#pragma once
// Estimates how well several merged spectra agree: their points are binned by energy and the
// scatter of each bin summed.
#include "ControllerModule.h"
#include "ConvergenceMap.h"

class TConvergenceCalculatorImpl : public com::Object<IConvergenceCalculatorImpl<TConvergenceCalculatorImpl>,
                                                      com::SupportsErrorInfo<IConvergenceCalculator>>,
                                   public controller::ReportsAs<CLSID_ConvergenceCalculator> {
 public:
  TARNEX_DECL_ICONVERGENCECALCULATOR

 private:
  controller::TSpectrumConvergenceMap m_Map;
};

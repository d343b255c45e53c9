#pragma once
// Merges stored raw detector reads into a spectrum offline, with the merge of the scanned
// accumulation, on coefficients and a resolution of its own.
#include <memory>

#include "ControllerModule.h"
#include "engine/MergeCalculator.h"

class TMergeCalculatorImpl
    : public com::Object<IMergeCalculatorImpl<TMergeCalculatorImpl>, com::SupportsErrorInfo<IMergeCalculator>>,
      public controller::ReportsAs<CLSID_MergeCalculator> {
 public:
  TARNEX_DECL_IMERGECALCULATOR

 private:
  // Refuses with "MergeCalculator: not properly initialized" before the first Initialize.
  controller::MergeCalculator& calculator();

  std::unique_ptr<controller::MergeCalculator> m_pCalculator;
};

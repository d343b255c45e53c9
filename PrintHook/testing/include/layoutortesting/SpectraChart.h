#pragma once
// A window-free chart showing many spectra, as a viewer shows a depth profile's.
#include "com/Com.h"
#include "interfaces/TeeChart.h"

namespace layoutor::testing {

com::ComPtr<ITChart> spectraChart(int spectra, int points);

}  // namespace layoutor::testing

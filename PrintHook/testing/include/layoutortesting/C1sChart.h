#pragma once
// A window-free chart of a C 1s region as the viewer shows it: three chemical states over a
// sloping background, flat, with the binding-energy axis titled.
#include "com/Com.h"
#include "interfaces/TeeChart.h"

namespace layoutor::testing {

inline constexpr const char* kC1sAxisTitle = "Binding Energy (eV)";

com::ComPtr<ITChart> c1sChart();

}  // namespace layoutor::testing

#pragma once
// The print hook "PlotwisePrintHook.FormHelper": Run opens the designer on the viewer's chart
// and header values and the composition control's tables, and returns when it is closed.
#include "com/Com.h"
#include "interfaces/Layoutor.h"
#include "interfaces/TeeChart.h"

namespace layoutor {

inline constexpr char kPrintHookProgId[] = "PlotwisePrintHook.FormHelper";

// The chart the viewer shows: "ActiveChart", else "miGSControl" or, when "ChartShowing" reads
// false, "miDepthChart". Throws "Print Hook failed to get Chart reference" when none is had.
com::ComPtr<ITChart> FindChart(IDispatch* viewer);
// Run's work: the designer on the two controls, shown modally and destroyed, also on failure.
void RunDesigner(IDispatch* viewer, IDispatch* comptbl);

}  // namespace layoutor

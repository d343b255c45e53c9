#pragma once
// The charts of the control as they are delivered, before the control's start-up.
#include "chart/Chart.h"

namespace viewer {

// Series 0 "Tracker" and 1 "Scan Marker", inverted binding-energy axis, counts axis.
void setUpSpectrumChart(chart::Chart& chart);
// The hidden depth-profile chart.
void setUpDepthChart(chart::Chart& chart);
// Two empty inactive fast-line series at 0 and 1, nothing else.
void resetToPlaceholders(chart::Chart& chart);

}  // namespace viewer

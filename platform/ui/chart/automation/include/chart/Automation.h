#pragma once
// The chart's automation face: what script clients and other components call by name.
#include <memory>

#include "chart/Chart.h"
#include "interfaces/TeeChart.h"

namespace chart {

// The chart as ITChart; the object keeps the chart alive.
com::ComPtr<ITChart> chartAutomation(std::shared_ptr<Chart> chart);
// The chart behind a chart object of this process, or null for any other value.
std::shared_ptr<Chart> chartOf(IUnknown* value);

}  // namespace chart

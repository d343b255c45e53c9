#pragma once
// The chart's automation face: what script clients and other components call by name.
#include <memory>
#include <string>

#include "chart/Chart.h"
#include "chart/PictureWriter.h"
#include "interfaces/TeeChart.h"

namespace chart {

// The chart as ITChart; the object keeps the chart alive.
com::ComPtr<ITChart> chartAutomation(std::shared_ptr<Chart> chart);
// The chart behind a chart object of this process, or null for any other value.
std::shared_ptr<Chart> chartOf(IUnknown* value);
// The chart a caller passes, by value or by reference: null for Nothing or Empty, error 13 for
// anything but a chart object of this process.
std::shared_ptr<Chart> chartIn(const VARIANT& value);
// The chart's object as a Variant, Nothing for no chart.
com::Variant chartObjectOf(const std::shared_ptr<Chart>& chart);

}  // namespace chart

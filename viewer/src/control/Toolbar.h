#pragma once
// The control's toolbar as it is delivered: its bands and tools, found by name.
#include "ui/ToolBands.h"

namespace viewer {

// The bands "mnuGBand", "mnuAreaText", "mnuElementList", "mnuPeakPopUp" and "mnuTools"
// (hidden) with their tools, and the edit tools on no band.
void layOutToolbar(ui::ToolBands& bar);

}  // namespace viewer

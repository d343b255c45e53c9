#pragma once
// The spectrum tool modes as the dispatcher makes them.
#include "ViewMode.h"
#include "ViewerLink.h"

namespace viewer {

ViewerLink linkOf(_ViewCtl* control);

// The mode of a tool code: "AS", "SS", "SB", "ST", "IS", "DS" or "S".
ViewModePtr makeToolMode(const char* code);

}  // namespace viewer

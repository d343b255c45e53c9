#pragma once
// The interactive fit window, free of window types.
#include "spectrelcore/FitWindowEntry.h"

namespace spectrel::fitwindow {

// Shows the window modally; fails with a message in a process that shows no windows.
// It lives in the fit window's module, with the display stack.
FitWindowResult RunFitWindow(const FitWindowSetup& setup);

}  // namespace spectrel::fitwindow

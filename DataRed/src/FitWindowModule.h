#pragma once
// The interactive fit window through its module, loaded from beside the library on the first
// call: the library and its clients need no display stack until a window opens.
#include "spectrelcore/FitWindowEntry.h"

namespace spectrel::fitwindow {

FitWindowResult OpenFitWindow(const FitWindowSetup& setup);

}  // namespace spectrel::fitwindow

#include "FitWindowModule.h"

#include "com/SideModule.h"

namespace spectrel::fitwindow {

FitWindowResult OpenFitWindow(const FitWindowSetup& setup) {
  // Tried again on the next call when it fails.
  static const auto entry = com::sideModuleEntry<decltype(&SpectrelRunFitWindow)>(
      reinterpret_cast<const void*>(&OpenFitWindow), "libSpectrelFitWindow.so", "SpectrelRunFitWindow");
  FitWindowResult result;
  entry(&setup, &result);
  return result;
}

}  // namespace spectrel::fitwindow

// The modes of the library's dispatcher.
#include "AreaMode.h"
#include "PeakMode.h"
#include "ToolModes.h"
#include "ViewModeLogic.h"
#include "ZoomMode.h"

namespace viewer {

// modeOf() picks a mode by position, so this order must match the indexes in the dispatcher's
// table: "P" has index 2 and must stay third.
ViewModeSet makeViewModes() {
  return {holdMode(com::make<ZoomMode>()),
          holdMode(com::make<AreaMode>()),
          holdMode(com::make<PeakMode>()),
          makeToolMode("AS"),
          makeToolMode("SS"),
          makeToolMode("SB"),
          makeToolMode("ST"),
          makeToolMode("IS"),
          makeToolMode("DS"),
          makeToolMode("S")};
}

}  // namespace viewer

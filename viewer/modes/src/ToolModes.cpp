#include "ToolModes.h"

namespace viewer {

ViewModePtr makeToolMode(const char*) { return std::make_shared<ToolModeStandIn>(); }

}  // namespace viewer

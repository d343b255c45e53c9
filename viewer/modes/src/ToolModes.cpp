/*
 * Turns a tool code into a new mode object. Codes are compared exactly, case included, and one
 * without a branch, such as "SB" or "ST", gets a ToolModeStandIn instead of null.
 */
#include "ToolModes.h"

#include <string_view>

#include "SingleSpectrumModes.h"
#include "TwoSpectraModes.h"

namespace viewer {

// The code must not be null, as a string_view is built from it.
ViewModePtr makeToolMode(const char* code) {
  const std::string_view tool(code);
  if (tool == "IS") return holdMode(com::make<IntegrateMode>());
  if (tool == "DS") return holdMode(com::make<DifferentiateMode>());
  if (tool == "S") return std::make_shared<SmoothMode>();
  if (tool == "AS") return std::make_shared<AddSpecMode>();
  if (tool == "SS") return holdMode(com::make<SubSpecMode>());
  return std::make_shared<ToolModeStandIn>();
}

}  // namespace viewer

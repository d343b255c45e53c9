/*
 * Turns a short tool code into a new mode object, held behind the common ViewModePtr whichever way
 * the class is made.
 */
#include "ToolModes.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "SingleSpectrumModes.h"
#include "SubtractionModes.h"
#include "TwoSpectraModes.h"

namespace viewer {

// The code must not be null and must match exactly; "s" throws, so a mistyped code is noticed at
// once.
ViewModePtr makeToolMode(const char* code) {
  const std::string_view tool(code);
  if (tool == "IS") return holdMode(com::make<IntegrateMode>());
  if (tool == "DS") return holdMode(com::make<DifferentiateMode>());
  if (tool == "S") return std::make_shared<SmoothMode>();
  if (tool == "AS") return std::make_shared<AddSpecMode>();
  if (tool == "SS") return holdMode(com::make<SubSpecMode>());
  if (tool == "ST") return holdMode(com::make<SubSatelliteMode>());
  if (tool == "SB") return holdMode(com::make<SubBkgrndMode>());
  throw std::invalid_argument("no tool mode " + std::string(tool));
}

}  // namespace viewer

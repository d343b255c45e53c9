#pragma once
// The stored layout of the main window's menu and tool bands.
#include "ui/ToolBands.h"

namespace vorncap {

inline constexpr const char* kProgramTitle = "Vorn Capture";

void BuildMenuLayout(ui::ToolBands& bands);

}  // namespace vorncap

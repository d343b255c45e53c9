#pragma once
// The stored layout of the main window's menu and tool bands.
#include "ui/ToolBands.h"

namespace vorncap {

void BuildMenuLayout(ui::ToolBands& bands);

}  // namespace vorncap

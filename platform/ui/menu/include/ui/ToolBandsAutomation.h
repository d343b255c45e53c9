#pragma once
// A tool bar as an object that other components hold and call by name: bands and tools found
// by name without regard to case.
#include "com/Com.h"
#include "interfaces/ActiveBar.h"
#include "ui/ToolBands.h"

namespace ui {

// The bar's object; it fails once the bar is gone.
com::ComPtr<IActiveBar> toolBandsAutomation(ToolBands* bar);
// The tool's object; a bar's Tools answer the same kind.
com::ComPtr<ITool> toolAutomation(Tool* tool);
// The tool behind an object of this process, or null for any other value or a tool gone.
Tool* toolOf(IUnknown* value);
// The bar behind a bar object of this process, or null for any other value or a bar gone.
ToolBands* toolBandsOf(IUnknown* value);

}  // namespace ui

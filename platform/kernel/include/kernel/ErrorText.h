#pragma once
// The system's message texts for the system error codes the kernel layer reports.
#include <string>

#include "base/WinTypes.h"

namespace kernel {

// Empty for a code without a text here.
std::string systemErrorText(DWORD code);

}  // namespace kernel

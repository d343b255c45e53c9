#pragma once
// The system's message texts for system error codes.
#include <string>

#include "base/WinTypes.h"

namespace base {

// Empty for a code without a text here.
std::string systemErrorText(DWORD code);

}  // namespace base

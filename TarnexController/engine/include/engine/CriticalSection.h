#pragma once
#include "kernel/CriticalSection.h"

namespace controller {

using kernel::CriticalSection;
using kernel::Locked;

}  // namespace controller

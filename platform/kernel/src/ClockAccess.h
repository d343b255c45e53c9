#pragma once
// Swapping the process's clock; used by VirtualClock.
#include "kernel/Clock.h"

namespace kernel::detail {

// Makes `clock` the process's clock and returns the one it replaces.
Clock* installClock(Clock* clock);

}  // namespace kernel::detail

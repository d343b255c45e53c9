#pragma once
// Swapping the process's clock (used by VirtualClock), and the timing of the threads that run timers.
#include "kernel/Clock.h"

namespace kernel::detail {

// Makes `clock` the process's clock and returns the one it replaces.
Clock* installClock(Clock* clock);

// Asks the system not to let the calling thread's timed sleeps run on to gather wake-ups: a thread
// that runs timers ends counts and dwells on time.
void keepWakesOnTime();

}  // namespace kernel::detail

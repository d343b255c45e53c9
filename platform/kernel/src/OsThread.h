#pragma once
// What the operating system says of a thread of this process.
#include <sys/types.h>

namespace kernel::detail {

pid_t currentOsThread();

// Whether the thread sleeps in a system call other than a futex wait: in a socket,
// a poll or a sleep, not on a lock that is about to be handed to it.
bool blockedOutsideTheKernel(pid_t thread);

}  // namespace kernel::detail

#pragma once
// Waiting on one or several objects.
#include <functional>
#include <memory>
#include <vector>

#include "Waitable.h"
#include "kernel/Handle.h"

namespace kernel::detail {

// Waits until one object (or, with `waitAll`, every object at once) can be taken
// and takes it. `inputReady`, when given, is asked under the lock as well and ends
// the wait with WAIT_OBJECT_0 + the number of objects.
DWORD waitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& inputReady = {});

// The same for handles; WAIT_FAILED with the last error for a bad count, handle or
// a duplicate.
DWORD waitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& inputReady = {});

}  // namespace kernel::detail

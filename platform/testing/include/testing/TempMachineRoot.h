#pragma once
// The tests' temporary machine root is the one the demos make theirs with.
#include "fs/TempMachineRoot.h"

namespace testing {

using fs::TempMachineRoot;

}  // namespace testing

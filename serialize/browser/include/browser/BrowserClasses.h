#pragma once
// The classes of the project browser and the project pane, for the library's server module.
#include <vector>

#include "com/Module.h"

namespace serialize {

std::vector<com::ClassEntry> browserClasses();

}  // namespace serialize

#pragma once
// The project browser and project pane controls, registered with the library and made by the
// browser module, which is loaded beside it when the first control is made.
#include <vector>

#include "com/Module.h"

namespace serialize {

std::vector<com::ClassEntry> browserClasses();

}  // namespace serialize

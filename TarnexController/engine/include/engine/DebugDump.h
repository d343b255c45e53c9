#pragma once
// The controller's debug dumps ("Det.txt", "merge.txt", "spectrum.txt"): files of the program
// folder, out of the operator's data folder.
#include <cstdio>

namespace controller {

// The dump `name` made empty for writing; null (the dump is skipped) when it cannot be created.
std::FILE* createDebugDump(const char* name);

}  // namespace controller

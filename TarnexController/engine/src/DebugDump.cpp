/*
 * Opens a text file in the program folder, overwriting an old one; null on failure.
 */
#include "engine/DebugDump.h"

#include "fs/MachineRoot.h"

namespace controller {

std::FILE* createDebugDump(const char* name) { return std::fopen((fs::programFolder() / name).c_str(), "w"); }

}  // namespace controller

#pragma once
// A module beside a library (its windows, say), loaded on the first call that needs it, so that
// the library and its clients load none of what the module links.
#include <string>

namespace com {

// The entry point `entry` of the module `fileName` in the folder of the library that holds
// `address`, or of the module the program links; the module stays loaded. Fails with the loader's text when it cannot
// be loaded or lacks the entry point.
void* sideModuleEntry(const void* address, const std::string& fileName, const char* entry);

template <class Entry>
Entry sideModuleEntry(const void* address, const std::string& fileName, const char* entry) {
  return reinterpret_cast<Entry>(sideModuleEntry(address, fileName, entry));
}

// Whether the process has loaded the widget library, as every program that shows windows has.
bool widgetsLoaded();

}  // namespace com

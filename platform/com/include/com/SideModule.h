#pragma once
// A module beside a library (its windows, say), loaded on the first call that needs it, so that
// the library and its clients load none of what the module links.
#include <string>

#include "com/Unknown.h"

namespace com {

// The entry point `entry` of the module `fileName` in the folder of the library that holds
// `address`, or of the module the program links; the module stays loaded. Fails with the loader's text when it cannot
// be loaded or lacks the entry point.
void* sideModuleEntry(const void* address, const std::string& fileName, const char* entry);

template <class Entry>
Entry sideModuleEntry(const void* address, const std::string& fileName, const char* entry) {
  return reinterpret_cast<Entry>(sideModuleEntry(address, fileName, entry));
}

// The entry point of a module that makes classes: a class factory's CreateInstance for the class
// `clsid`.
using ModuleClassFactory = HRESULT (*)(const CLSID* clsid, IUnknown* outer, const IID* riid, void** ppv);

// Whether the process has loaded the widget library, as every program that shows windows has.
bool widgetsLoaded();

}  // namespace com

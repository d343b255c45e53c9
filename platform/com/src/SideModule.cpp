/*
 * Finds an entry point of a companion library: first among the symbols already in the process,
 * then in fileName, loaded from the directory of the library that contains address. Failures are
 * reported through fail.
 */
#include "com/SideModule.h"

#include <dlfcn.h>

#include <filesystem>

#include "com/ComError.h"
#include "com/Module.h"

namespace com {

void* sideModuleEntry(const void* address, const std::string& fileName, const char* entry) {
  // A program that links the module has it already.
  if (void* linked = dlsym(RTLD_DEFAULT, entry)) return linked;
  const std::string library = libraryPathOf(address);
  if (library.empty()) fail("The module " + fileName + " cannot be found: its library has no path");
  const std::string path = (std::filesystem::path(library).parent_path() / fileName).string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) fail("The module " + fileName + " cannot be loaded: " + dlerror());
  void* found = dlsym(module, entry);
  if (!found) fail("The module " + path + " has no entry point " + entry);
  return found;
}

bool widgetsLoaded() {
  // RTLD_NOLOAD answers with a handle if the library is already resident and adds a reference,
  // which dlclose gives back.
  void* widgets = dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!widgets) return false;
  dlclose(widgets);
  return true;
}

}  // namespace com

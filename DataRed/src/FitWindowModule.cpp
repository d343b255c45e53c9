// Loads the fit window's module beside this library on the first interactive call.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "spectrelfitwindow/InteractiveFit.h"
#include "spectrelcore/SpectrelError.h"

namespace spectrel::fitwindow {
namespace {

constexpr const char* kFitWindowModule = "libSpectrelFitWindow.so";

using Entry = decltype(&SpectrelRunFitWindow);

std::filesystem::path ModulePath() {
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &library) || !library.dli_fname)
    throw SpectrelError("The peak fit window's module cannot be found");
  return std::filesystem::path(library.dli_fname).parent_path() / kFitWindowModule;
}

Entry LoadEntry() {
  const std::string path = ModulePath().string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw SpectrelError(std::string("The peak fit window cannot be loaded: ") + dlerror());
  auto entry = reinterpret_cast<Entry>(dlsym(module, "SpectrelRunFitWindow"));
  if (!entry) throw SpectrelError("The peak fit window's module has no entry point: " + path);
  return entry;
}

}  // namespace

FitWindowResult OpenFitWindow(const FitWindowSetup& setup) {
  static const Entry entry = LoadEntry();  // tried again on the next call when it fails
  FitWindowResult result;
  entry(&setup, &result);
  return result;
}

}  // namespace spectrel::fitwindow

// regsvr [-u] library...: registers component libraries in HKEY_CLASSES_ROOT of the machine
// root through their DllRegisterServer, or unregisters them with -u.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "com/Com.h"

namespace {

int usage() {
  std::cerr << "usage: regsvr [-u] library...\n";
  return 2;
}

std::string failureText(HRESULT hr) {
  auto info = com::takeErrorInfo();
  if (info && !info->description.empty()) return info->description;
  return com::systemMessage(hr) + " (" + com::hresultHex(hr) + ")";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> libraries(argv + 1, argv + argc);
  const bool unregister = !libraries.empty() && libraries.front() == "-u";
  if (unregister) libraries.erase(libraries.begin());
  if (libraries.empty() || libraries.front().starts_with('-')) return usage();

  int status = 0;
  for (const std::string& library : libraries) {
    // The path is recorded as the server's location, so it must not depend on the current folder.
    const std::string path = std::filesystem::absolute(library).lexically_normal().string();
    HRESULT hr = unregister ? com::unregisterServerLibrary(path) : com::registerServerLibrary(path);
    if (FAILED(hr)) {
      std::cerr << "regsvr: " << library << ": " << failureText(hr) << '\n';
      status = 1;
    }
  }
  return status;
}

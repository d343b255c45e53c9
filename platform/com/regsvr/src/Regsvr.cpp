// regsvr [-u] library...: registers component libraries in HKEY_CLASSES_ROOT of the machine
// root through their DllRegisterServer, or unregisters them with -u.
// regsvr [-u] --installed: the same for every component library installed with it, which
// ../share/tarnex/components beside the program lists by file name, one a line, in ../lib.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "com/Com.h"

namespace {

namespace stdfs = std::filesystem;

int usage() {
  std::cerr << "usage: regsvr [-u] library...\n       regsvr [-u] --installed\n";
  return 2;
}

std::string failureText(HRESULT hr) {
  auto info = com::takeErrorInfo();
  if (info && !info->description.empty()) return info->description;
  return com::systemMessage(hr) + " (" + com::hresultHex(hr) + ")";
}

std::optional<std::vector<std::string>> installedLibraries() {
  const stdfs::path prefix = stdfs::read_symlink("/proc/self/exe").parent_path().parent_path();
  const stdfs::path list = prefix / "share" / "tarnex" / "components";
  std::ifstream names(list);
  if (!names) {
    std::cerr << "regsvr: " << list.string() << ": cannot be read\n";
    return std::nullopt;
  }
  std::vector<std::string> libraries;
  for (std::string name; std::getline(names, name);)
    if (!name.empty()) libraries.push_back((prefix / "lib" / name).string());
  return libraries;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> libraries(argv + 1, argv + argc);
  const bool unregister = !libraries.empty() && libraries.front() == "-u";
  if (unregister) libraries.erase(libraries.begin());
  if (libraries.size() == 1 && libraries.front() == "--installed") {
    auto installed = installedLibraries();
    if (!installed) return 1;
    libraries = *installed;
  } else if (libraries.empty() || libraries.front().starts_with('-')) {
    return usage();
  }

  int status = 0;
  for (const std::string& library : libraries) {
    // The path is recorded as the server's location, so it must not depend on the current folder.
    const std::string path = stdfs::absolute(library).lexically_normal().string();
    HRESULT hr = unregister ? com::unregisterServerLibrary(path) : com::registerServerLibrary(path);
    if (FAILED(hr)) {
      std::cerr << "regsvr: " << library << ": " << failureText(hr) << '\n';
      status = 1;
    }
  }
  return status;
}

#pragma once
// What a built binary needs of the display stack, read from the loader's list of its libraries,
// and what a running one has loaded.
#include <string>
#include <vector>

namespace testing {

// The libraries of widgets, GUI, X11 and GL that `binary` needs, directly or through others.
std::vector<std::string> displayLibrariesNeededBy(const std::string& binary);

// The display libraries this process has loaded, by file name and space-separated, or "none".
std::string loadedDisplayLibraries();

// The path of the shared library `fileName` that this program has loaded, else empty.
std::string loadedLibraryPath(const std::string& fileName);

}  // namespace testing

/*
 * Finds out which display libraries a binary needs and which ones this process has loaded. For a
 * binary it searches the listing that ldd gives through runCommand(). For the running process it
 * reads the memory map or walks the loader's list of objects.
 */
#include "testing/DisplayStack.h"

#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "testing/PeerProcess.h"

namespace testing {
namespace {

// Qt Widgets and Gui, X11, xcb and GL.
const char* const kDisplayLibraries[] = {"libQt6Widgets", "libQt6Gui", "libX11",   "libxcb",
                                         "libGL",         "libEGL",    "libOpenGL"};

}  // namespace

std::vector<std::string> displayLibrariesNeededBy(const std::string& binary) {
  const auto [status, listing] = runCommand("ldd '" + binary + "'");
  EXPECT_EQ(status, 0) << listing;
  // An empty listing would look like a binary without display libraries, so one library is
  // expected in it.
  EXPECT_NE(listing.find("libplatform_com.so"), std::string::npos) << listing;
  std::vector<std::string> found;
  for (const char* display : kDisplayLibraries)
    if (listing.find(display) != std::string::npos) found.push_back(display);
  return found;
}

std::string loadedDisplayLibraries() {
  std::set<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole line is kept.
    const std::string name = line.substr(line.rfind('/') + 1);
    // A library is mapped in several pieces; the set keeps its name once.
    for (const char* display : kDisplayLibraries)
      if (name.starts_with(display)) found.insert(name);
  }
  std::string text;
  for (const std::string& name : found) text += (text.empty() ? "" : " ") + name;
  return text.empty() ? "none" : text;
}

std::string loadedLibraryPath(const std::string& fileName) {
  struct Search {
    const std::string& fileName;
    std::string path;
  } search{fileName, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (!info->dlpi_name || std::filesystem::path(info->dlpi_name).filename() != s.fileName) return 0;
        s.path = info->dlpi_name;
        // A nonzero result ends the walk at the first match.
        return 1;
      },
      &search);
  return search.path;
}

}  // namespace testing

// Xsecta and its clients run without a display stack: its one window is a module beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/DisplayStack.h"

namespace {

TEST(DisplayStackTest, TheLibraryNeedsNoDisplayLibrariesAndItsWindowsModuleDoes) {
  const std::string library = testing::loadedLibraryPath("libXsecta.so");
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(testing::displayLibrariesNeededBy(library), std::vector<std::string>{});

  const auto window = std::filesystem::path(library).parent_path() / "libXsectaSearchWindow.so";
  const auto needed = testing::displayLibrariesNeededBy(window.string());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets"), needed.end());
}

}  // namespace

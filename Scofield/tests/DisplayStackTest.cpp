// Xsecta and its clients run without a display stack: its one window is a module beside it, loaded
// by path on the first search that shows the window in a program that shows windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "com/Module.h"
#include "testing/DisplayStack.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

const std::filesystem::path kLibrary = XSECTA_LIBRARY;
const std::filesystem::path kFormModule = kLibrary.parent_path() / "libXsectaSearchWindow.so";

TEST(DisplayStackTest, TheLibraryNeedsNoDisplayLibrariesAndItsWindowsModuleDoes) {
  const std::string library = testing::loadedLibraryPath("libXsecta.so");
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(testing::displayLibrariesNeededBy(library), std::vector<std::string>{});

  const auto window = std::filesystem::path(library).parent_path() / "libXsectaSearchWindow.so";
  const auto needed = testing::displayLibrariesNeededBy(window.string());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets"), needed.end());
}

// The clients find the library through its registration in the test's machine root.
class FormModuleTest : public testing::MachineRootTest {
 protected:
  static std::string run(const char* client) {
    const auto [status, output] = testing::runCommand(std::string("QT_QPA_PLATFORM=offscreen ") + client);
    EXPECT_EQ(status, 0) << output;
    return output;
  }
};

TEST_F(FormModuleTest, AClientWithoutWindowsLoadsNoWidgetLibraryNorTheFormWhenItAsksForTheTable) {
  ASSERT_EQ(com::registerServerLibrary(kLibrary.string()), S_OK);
  EXPECT_EQ(run(XSECTA_SCRIPT_CLIENT),
            "Au 4f7 at 83.98 eV\n"
            "read: display libraries: none, form module: none\n"
            "UISearchAndLoad: False\n"
            "asked: display libraries: none, form module: none\n");
}

TEST_F(FormModuleTest, AClientWithWindowsLoadsTheFormModuleBesideTheLibraryWhenItAsksAndTheFormShows) {
  ASSERT_EQ(com::registerServerLibrary(kLibrary.string()), S_OK);
  EXPECT_EQ(run(XSECTA_WINDOW_CLIENT),
            "before: form module: none\n"
            "shown: Locate Scofield Table 451x453 [Browse...] [Load table] [Cancel]\n"
            "UISearchAndLoad: False\n"
            "after: form module: " +
                kFormModule.string() + "\n");
}

TEST_F(FormModuleTest, AFormModuleMissingBesideTheLibraryIsAnErrorWithTheLoadersText) {
  const auto alone = machineRootPath() / "alone";
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(kLibrary, alone / kLibrary.filename());
  // Registered from its own process: this one has the library loaded from the build already.
  const auto [registered, said] =
      testing::runCommand(std::string(REGSVR) + " " + (alone / kLibrary.filename()).string());
  ASSERT_EQ(registered, 0) << said;
  const auto [status, output] = testing::runCommand(std::string("QT_QPA_PLATFORM=offscreen ") + XSECTA_WINDOW_CLIENT);
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(output,
            "before: form module: none\n"
            "error: The module libXsectaSearchWindow.so cannot be loaded: " +
                (alone / "libXsectaSearchWindow.so").string() +
                ": cannot open shared object file: No such file or directory\n"
                "after: form module: none\n");
}

}  // namespace

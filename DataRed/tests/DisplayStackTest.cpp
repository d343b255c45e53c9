// The library and its script clients run without a display stack until the fit window opens.
#include <gtest/gtest.h>

#include <string>

#include "com/Module.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

class DisplayStackTest : public testing::MachineRootTest {};

TEST_F(DisplayStackTest, TheLibraryAndItsScriptClientNeedNoDisplayLibraries) {
  for (const char* binary : {SPECTREL_AUTOMATION_LIBRARY, SPECTREL_SCRIPT_CLIENT}) {
    SCOPED_TRACE(binary);
    // ldd also lists libraries that are pulled in indirectly, so a display library reached through
    // another dependency is found too.
    const auto [status, dependencies] = testing::runCommand(std::string("ldd ") + binary);
    ASSERT_EQ(status, 0);
    // Shows that ldd resolved the binary's dependencies; without it, empty output would pass the
    // checks for absent libraries.
    EXPECT_NE(dependencies.find("libplatform_com.so"), std::string::npos);
    for (const char* display : {"libQt6Widgets", "libQt6Gui", "libX11", "libxcb", "libGL", "libEGL", "libOpenGL"})
      EXPECT_EQ(dependencies.find(display), std::string::npos) << display;
  }
}

TEST_F(DisplayStackTest, AScriptClientLoadsTheDisplayStackOnlyWhenItAsksForTheFitWindow) {
  // The client runs as a separate process and creates its objects by name, so the library is
  // registered before it starts.
  ASSERT_EQ(com::registerServerLibrary(SPECTREL_AUTOMATION_LIBRARY), S_OK);
  const auto [status, output] =
      testing::runCommand(std::string(SPECTREL_SCRIPT_CLIENT) + " " + TARNEX_TEST_DATA + "/sample.mrs");
  ASSERT_EQ(status, 0) << output;
  const std::string headless = "1 peaks found, display libraries: none\n";
  // The output is checked as a sequence: the headless line first, the refusal directly after it,
  // and the Qt library anywhere beyond both. The order shows that the display stack was absent
  // until the window was asked for.
  ASSERT_EQ(output.substr(0, headless.size()), headless) << output;
  const std::string refused = "The peak fit window needs an application that shows windows\n";
  ASSERT_EQ(output.substr(headless.size(), refused.size()), refused) << output;
  EXPECT_NE(output.find("libQt6Widgets", headless.size() + refused.size()), std::string::npos) << output;
}

}  // namespace

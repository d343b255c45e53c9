/*
 * Runs a helper program on X displays that cannot be opened and checks its exit code and the last
 * line it prints.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/PeerProcess.h"
#include "ui/DisplayLoss.h"

namespace {

// The program started on the X display `display` with its standard error as its output.
std::pair<int, std::string> startOn(const std::string& display) {
  return testing::runCommand("DISPLAY='" + display + "' QT_QPA_PLATFORM=xcb '" + NO_DISPLAY_PEER + "' 2>&1");
}

TEST(DisplayLoss, AProgramWithoutItsDisplaySaysSoInOneLineAndExitsWithItsCode) {
  for (const std::string display : {":4093", "", "nowhere:0"}) {
    const auto [status, output] = startOn(display);
    EXPECT_EQ(status, ui::kExitNoDisplay) << display << "\n" << output;
    // Searching from size() - 2 passes over the closing newline. If there is no earlier one, npos
    // + 1 wraps to 0 and the whole output is taken.
    const std::string last = output.substr(output.rfind('\n', output.size() - 2) + 1);
    EXPECT_EQ(last,
              "NoDisplayPeer: no display to show the windows on (DISPLAY \"" + display + "\", platform \"xcb\")\n")
        << output;
  }
}

}  // namespace

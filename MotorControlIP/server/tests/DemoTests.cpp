// The demo program run against a simulated controller served on a free port, with the
// server registered in a temporary machine root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "MotorControlModule.h"
#include "motorlink/TnComm.h"
#include "com/Module.h"
#include "motion/SimServer.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"
#include "testing/ScopedVariable.h"

namespace {

// A demo that listens until it is ended, as it is when this leaves its scope.
class ListeningDemo : public testing::PeerProcess {
 public:
  // The argument is the listening time in seconds, far longer than the test needs.
  ListeningDemo() : PeerProcess("MotorDemo", {"600"}) {}
  // Without the kill the demo would go on listening for the rest of its 600 seconds.
  ~ListeningDemo() { kill(); }
};

class MotorDemoTest : public testing::MachineRootTest {
 protected:
  // The address of a function inside the server library leads to the library's path, which is then
  // registered under the temporary machine root. The demo can create the server's objects only
  // after this.
  MotorDemoTest() {
    EXPECT_EQ(
        com::registerServerLibrary(com::libraryPathOf(reinterpret_cast<const void*>(&motorcontrol::serverModule))),
        S_OK);
  }

  // The demo's exit status and its output and error lines, listening no time for buttons.
  std::pair<int, std::vector<std::string>> runDemo() {
    // TARNEX_TEST_BIN must be set to the directory of the test programs. The quotes keep a path
    // with spaces in one piece, and `2>&1` puts error lines into the same output.
    const std::string program = std::string(std::getenv("TARNEX_TEST_BIN")) + "/MotorDemo";
    auto [status, output] = testing::runCommand("'" + program + "' 0 2>&1");
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return {status, lines};
  }

  // Port 0 lets the system choose a free port. The server must stay declared ahead of `port`,
  // whose initialiser asks it for the number chosen.
  motion::SimServer server{std::make_shared<motion::Sim6K4>(), 0};
  testing::ScopedVariable port{"TARNEX_6K_PORT", std::to_string(server.port()).c_str()};
};

TEST_F(MotorDemoTest, MovesBothAxesAndPrintsTheEstimatesEveryEventAndThePositions) {
  auto [status, lines] = runDemo();
  ASSERT_EQ(status, 0);
  // Two estimates, four events and one line of positions.
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(MoveX\(10 mm\): estimated [1-9]\d* ms)"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(MoveR\(350 degrees, shortest\): estimated [1-9]\d* ms)")))
      << lines[1];
  // The events are sorted because the two axes may finish in either order. Each completion is
  // printed twice, once for each interface the demo listens on.
  std::vector<std::string> events(lines.begin() + 2, lines.begin() + 6);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events,
            (std::vector<std::string>{"event OnMotorMotionComplete(R, 2)", "event OnMotorMotionComplete(R, 2)",
                                      "event OnMotorMotionComplete(X, 2)", "event OnMotorMotionComplete(X, 2)"}));
  std::smatch positions;
  ASSERT_TRUE(std::regex_match(lines[6], positions, std::regex(R"(X at (\S+) mm, R at (\S+) degrees)"))) << lines[6];
  EXPECT_NEAR(std::stod(positions[1]), 10, 1e-4);
  EXPECT_NEAR(std::stod(positions[2]), 350, 1e-4);
}

TEST_F(MotorDemoTest, WhileListeningItPrintsTheClickOfButtonOneOnBothInterfaces) {
  ListeningDemo demo;
  // The demo prints its moves first, so lines are skipped up to the one that starts with
  // "listening". An empty answer means that the demo has ended.
  std::string line;
  while ((line = demo.answer()).rfind("listening", 0) != 0) ASSERT_FALSE(line.empty()) << "the demo ended early";
  EXPECT_EQ(line, "listening for joystick buttons for 600 seconds");
  // The press is written only after the listening line has been seen, when the demo's engine
  // already has its mailslot open.
  TBtnMsg press{};
  press.button = 1;
  press.down = 1;
  press.time = 0x2a;
  ASSERT_EQ((TMailslotBroadcaster<TBtnMsg, 1>(kButtonMailslot).write(press)), 0);
  EXPECT_EQ(demo.answer(), "event OnJoystickButtonClicked(R, 1)");
  EXPECT_EQ(demo.answer(), "event OnJoystickButtonClicked(R, 1)");
}

TEST_F(MotorDemoTest, WithoutAControllerItEndsWithTheEngineText) {
  // Overrides the fixture's port for this test only. Nothing is expected to listen on port 1, so
  // the connection fails.
  testing::ScopedVariable closed{"TARNEX_6K_PORT", "1"};
  auto [status, lines] = runDemo();
  EXPECT_EQ(status, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("MotorDemo: Failure connecting to 6K controller", 0), 0u) << lines[0];
}

}  // namespace

// The program as processes: one instance at a time, ended by SIGTERM as by the end of the session.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "helmrigcore/VelocityMapper.h"
#include "kernel/Synch.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

// The program on a screen nobody looks at: its boxes take their default answers.
const std::string kProgram = std::string("QT_QPA_PLATFORM=offscreen ") + HELMRIG_PROGRAM;

// Runs the program to its end; its exit status and what it wrote to stderr.
std::pair<int, std::string> runToEnd() { return testing::runCommand(kProgram + " 2>&1 </dev/null"); }

class ProgramTest : public testing::MachineRootTest {};

TEST_F(ProgramTest, ASecondInstanceIsRefused) {
  // Without a joystick the first instance reports that at once, holding the mutex by then.
  testing::PeerProcess first("/bin/sh", {"-c", "exec env " + kProgram + " 2>&1"});
  std::string line;
  for (int i = 0; i < 20 && line != "TCHJoystick constructor: CH Joystick not found"; ++i) line = first.answer();
  ASSERT_EQ(line, "TCHJoystick constructor: CH Joystick not found");
  auto [status, output] = runToEnd();
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("Error: Helmrig already running\n"), std::string::npos) << output;
  // SIGTERM ends the session: the program closes without asking and saves the mapper.
  kill(first.pid(), SIGTERM);
  int firstStatus = -1;
  ASSERT_EQ(waitpid(first.pid(), &firstStatus, 0), first.pid());
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, kJoystickKey)->readDword("MapMode"), 0u);
}

TEST_F(ProgramTest, AnInvalidMappingModeEndsTheProgramWithItsMessage) {
  registry::Key::create(HKEY_LOCAL_MACHINE, kJoystickKey).writeDword("MapMode", 3);
  auto [status, output] = runToEnd();
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("Invalid JoyMapMode value in registry\n"), std::string::npos) << output;
}

}  // namespace

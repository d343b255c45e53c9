// The program as processes: one instance at a time.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "kernel/Synch.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

// Runs the program to its end; its exit status and what it wrote to stderr.
std::pair<int, std::string> runToEnd() {
  return testing::runCommand(std::string(HELMRIG_PROGRAM) + " 2>&1 </dev/null");
}

class ProgramTest : public testing::MachineRootTest {};

TEST_F(ProgramTest, ASecondInstanceIsRefused) {
  // Without a joystick the first instance reports that at once, holding the mutex by then.
  testing::PeerProcess first("/bin/sh", {"-c", std::string("exec ") + HELMRIG_PROGRAM + " 2>&1"});
  std::string line;
  for (int i = 0; i < 20 && line != "TCHJoystick constructor: CH Joystick not found"; ++i) line = first.answer();
  ASSERT_EQ(line, "TCHJoystick constructor: CH Joystick not found");
  auto [status, output] = runToEnd();
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("Error: Helmrig already running\n"), std::string::npos) << output;
  kill(first.pid(), SIGTERM);
}

}  // namespace

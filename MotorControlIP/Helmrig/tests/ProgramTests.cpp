// The program as processes: one instance at a time.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

#include "kernel/Synch.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

// Runs the program to its end; its exit status and what it wrote to stderr.
std::pair<int, std::string> runToEnd() {
  std::string command = std::string(HELMRIG_PROGRAM) + " 2>&1 </dev/null";
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  int status = pclose(out);
  return {WEXITSTATUS(status), text};
}

class ProgramTest : public testing::MachineRootTest {};

TEST_F(ProgramTest, ASecondInstanceIsRefused) {
  testing::PeerProcess first(HELMRIG_PROGRAM, {});
  std::pair<int, std::string> second;
  for (int attempt = 0; attempt < 100; ++attempt) {
    second = runToEnd();
    if (second.second.find("already running") != std::string::npos) break;
    Sleep(50);
  }
  EXPECT_EQ(second.first, 1);
  EXPECT_NE(second.second.find("Error: Helmrig already running"), std::string::npos) << second.second;
  kill(first.pid(), SIGTERM);
}

}  // namespace

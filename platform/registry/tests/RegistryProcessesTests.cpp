/*
 * Tests that two processes writing values to one registry key at once lose none of them. Both
 * writer processes are spawned with the read end of one pipe as standard input and block there.
 * The parent then closes its write end, which releases both together. It collects their exit codes
 * before reading the key back, so every write is done by then.
 */
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class RegistryProcesses : public testing::MachineRootTest {
 protected:
  static std::filesystem::path writerProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_registry_test_writer";
  }

  // Starts a writer that waits for `gate` to close before it writes.
  static pid_t startWriter(const std::string& prefix, int count, int gateReadEnd, int gateWriteEnd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gateReadEnd, STDIN_FILENO);
    // A writer that kept its own copy of the write end would never see end of file and would wait
    // forever.
    posix_spawn_file_actions_addclose(&actions, gateWriteEnd);
    const std::string program = writerProgram().string();
    const std::string countText = std::to_string(count);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(prefix.c_str()),
                    const_cast<char*>(countText.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
  }

  // Gives -1, which no normal exit yields, when the wait fails or a signal ended the process.
  static int exitCodeOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(RegistryProcesses, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int valuesPerWriter = 300;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t first = startWriter("first", valuesPerWriter, gate[0], gate[1]);
  const pid_t second = startWriter("second", valuesPerWriter, gate[0], gate[1]);
  // Closed before the assertions, so that a writer already started is released even if the other
  // failed to start.
  close(gate[0]);
  close(gate[1]);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(exitCodeOf(first), 0);
  EXPECT_EQ(exitCodeOf(second), 0);

  auto key = registry::Key::open(HKEY_CURRENT_USER, "Software\\Race");
  ASSERT_TRUE(key);
  // Names run from first-0 to first-299 and second-0 to second-299, so 600 distinct values are
  // due.
  EXPECT_EQ(key->valueNames().size(), size_t{2 * valuesPerWriter});
  for (const char* prefix : {"first", "second"})
    for (DWORD n = 0; n < valuesPerWriter; ++n)
      EXPECT_EQ(key->readDword(std::string(prefix) + "-" + std::to_string(n)), n) << prefix << n;
}

}  // namespace

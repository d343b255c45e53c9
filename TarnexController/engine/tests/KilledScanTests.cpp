#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AnalyzerState.h"
#include "EngineFixture.h"
#include "MergeScan.h"

extern char** environ;

namespace controller {
namespace {

// The peer program runs a scan in a process of its own until it is killed.
class KilledScanTest : public EngineTest {
 protected:
  ~KilledScanTest() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The peer's first line.
  std::string startPeer() {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string program = (folder / "TarnexEngineRecoveryPeer").string();
    int output[2];
    if (::pipe(output) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (failed) pid_ = -1;
    std::FILE* lines = ::fdopen(output[0], "r");
    char line[64] = {};
    if (!std::fgets(line, sizeof line, lines)) line[0] = '\0';
    std::fclose(lines);
    return line;
  }

  void killPeer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
};

TEST_F(KilledScanTest, AScanWhoseProcessWasKilledResumesFromTheFileItLeft) {
  ASSERT_EQ(startPeer().rfind("ready", 0), 0u);
  killPeer();
  ASSERT_EQ(GetRecoveryFileType(RecoveryFilePath()), "MergeScan");
  startDriver();
  analyzerState().dwell = 50;
  MergeScan scan(DecodeRecovery(ReadRecoveryFile(RecoveryFilePath())));
  EXPECT_EQ(scan.ScansDone(), 1u);
  EXPECT_EQ(scan.ScansWanted(), 3u);
  std::vector<std::int32_t> points(scan.Npts());
  scan.GetSpectrum(points.data(), scan.Npts());
  EXPECT_GT(*std::max_element(points.begin(), points.end()), 0);
  int completed = 0;
  scan.SetOnComplete([&](XAccumulatorBase&) { ++completed; });
  scan.SetPaused(Active);
  ASSERT_TRUE(runUntil([&] { return scan.Finished(); }));
  pump();
  EXPECT_EQ(scan.GetState(), Idle);
  EXPECT_EQ(scan.ScansDone(), 3u);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
}

}  // namespace
}  // namespace controller

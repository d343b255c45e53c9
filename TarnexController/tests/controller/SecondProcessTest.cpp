#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ConfigurationReader.h"
#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"
#include "testing/MachineRootTest.h"

extern char** environ;

namespace {

// The peer program asks for a controller at start and again after each line it is sent.
class Peer {
 public:
  Peer() {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string program = (folder / "TarnexControllerPeer").string();
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toPeer_ = ::fdopen(input[1], "w");
    fromPeer_ = ::fdopen(output[0], "r");
  }
  ~Peer() { end(); }
  // The result of the peer's latest creation.
  std::string result() {
    char line[32] = {};
    if (!fromPeer_ || !std::fgets(line, sizeof line, fromPeer_)) return "no answer";
    return std::string(line, 8);
  }
  void askAgain() {
    std::fputs("again\n", toPeer_);
    std::fflush(toPeer_);
  }
  void end() {
    if (toPeer_) std::fclose(std::exchange(toPeer_, nullptr));
    if (fromPeer_) std::fclose(std::exchange(fromPeer_, nullptr));
    if (pid_ > 0) ::waitpid(std::exchange(pid_, -1), nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  std::FILE* toPeer_ = nullptr;
  std::FILE* fromPeer_ = nullptr;
};

class SecondProcess : public testing::MachineRootTest {};

TEST_F(SecondProcess, IsRefusedWhileTheFirstLivesAndTriesAgainAfterwards) {
  controller::InitializeFromRegistry(true);
  Peer first;
  ASSERT_EQ(first.result(), "00000000");
  CLSID clsid;
  ASSERT_EQ(com::CLSIDFromProgID("TarnexController.SpectrometerController", &clsid), S_OK);
  com::ComPtr<IUnknown> refused;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, refused.outVoid()),
              E_ACCESSDENIED);
  }
  Peer second;
  EXPECT_EQ(second.result(), "80070005");
  first.end();
  second.askAgain();
  EXPECT_EQ(second.result(), "00000000");
  // With the peer holding it now, this process is still refused.
  EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, refused.outVoid()), E_ACCESSDENIED);
  second.end();
  com::ComPtr<IDispatch> mine;
  EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, mine.outVoid()), S_OK);
}

}  // namespace

/*
 * Starts the platform_kernel_test_peer program with its standard input and output joined to this
 * process by two pipes, so that a caller can read its answers a line at a time. The destructor
 * closes the input pipe first and then waits, which relies on the child ending at end of input. A
 * call to kill ends the child at once and reaps it, and it clears the pid so that the destructor
 * does not wait a second time.
 */
#include "Peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace {

std::string peerProgram() {
  const char* folder = std::getenv("TARNEX_TEST_BIN");
  std::filesystem::path dir =
      folder ? std::filesystem::path(folder) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (dir / "platform_kernel_test_peer").string();
}

}  // namespace

Peer::Peer(const std::vector<std::string>& arguments) {
  int toPeer[2], fromPeer[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child, which would otherwise hold its own
  // input open and never see its end. The copies that dup2 makes on 0 and 1 lose the flag and
  // survive the exec.
  if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
  const std::string program = peerProgram();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toPeer[0]);
  ::close(fromPeer[1]);
  input_ = toPeer[1];
  output_ = ::fdopen(fromPeer[0], "r");
  if (failed) throw std::runtime_error("cannot start " + program);
}

Peer::~Peer() {
  ::close(input_);
  std::fclose(output_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string Peer::answer() {
  char line[256];
  // End of output gives the same empty string as a blank line.
  if (!std::fgets(line, sizeof line, output_)) return "";
  std::string text(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Peer::kill() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

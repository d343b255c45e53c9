/*
 * Starts a peer program with its standard input and output on two pipes, and exchanges single
 * lines with it. The constructor spawns the peer, send() writes to its input and answer() blocks
 * until a line or the end of its output. The process id doubles as state: it is positive while the
 * peer has yet to be waited for, and kill() sets it to -1.
 */
#include "testing/PeerProcess.h"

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

namespace testing {
namespace {

std::string programPath(const std::string& program) {
  const char* folder = std::getenv("TARNEX_TEST_BIN");
  std::filesystem::path dir =
      folder ? std::filesystem::path(folder) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (dir / program).string();
}

}  // namespace

PeerProcess::PeerProcess(const std::string& name, const std::vector<std::string>& arguments) {
  int toPeer[2], fromPeer[2];
  // Close-on-exec keeps the pipe ends out of the peer, apart from the copies that dup2 makes as 0
  // and 1. A peer holding the write end of its own input would never see that input end.
  if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
  const std::string program = programPath(name);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toPeer[0]);
  ::close(fromPeer[1]);
  // This process has closed its copy of the peer's output end, so answer() can see end of file
  // once the peer exits.
  input_ = toPeer[1];
  output_ = ::fdopen(fromPeer[0], "r");
  if (failed) throw std::runtime_error("cannot start " + program);
}

PeerProcess::~PeerProcess() {
  ::close(input_);
  std::fclose(output_);
  // Waiting comes last: the closed input tells the peer to finish, and the closed output keeps it
  // from blocking on a full pipe.
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string PeerProcess::answer() {
  char* line = nullptr;
  std::size_t size = 0;
  ssize_t length = ::getline(&line, &size, output_);
  // At end of file getline returns -1 and the text is empty, just as for an empty line.
  std::string text(line ? line : "", length > 0 ? static_cast<std::size_t>(length) : 0);
  std::free(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void PeerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Keeps a second kill() or the destructor from using an id that the system may have given to
  // another process.
  pid_ = -1;
}

void PeerProcess::send(const std::string& line) {
  // A peer that has ended fails the case with what it said last, not the test program with SIGPIPE.
  static const bool pipesIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  std::string text = line + "\n";
  if (!pipesIgnored || ::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("the peer took no more input: it said \"" + answer() + "\"");
}

std::pair<int, std::string> runCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = pclose(pipe);
  return {WEXITSTATUS(status), output};
}

}  // namespace testing

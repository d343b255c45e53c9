#include "process/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "CommandLine.h"

extern char** environ;

namespace process {

namespace {

pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  CommandLine command(program, arguments);
  pid_t child = 0;
  // posix_spawn reports a program that cannot be executed by its result.
  if (int error = ::posix_spawn(&child, command.program().c_str(), nullptr, nullptr, command.argv(), environ))
    throw std::system_error(error, std::generic_category(), "Cannot start " + command.program());
  return child;
}

// The child's status once it has ended; -1 when it cannot be waited for.
int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

int runAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  const int status = waitFor(spawn(program, arguments));
  if (status < 0) throw std::system_error(errno, std::generic_category(), "Cannot wait for " + program.string());
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::thread([child = spawn(program, arguments)] { waitFor(child); }).detach();
}

}  // namespace process

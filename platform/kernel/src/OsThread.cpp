/*
 * Reads a thread's state letter and its current system call from /proc/self/task to tell whether
 * it sleeps in something other than a futex wait.
 */
#include "OsThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace kernel::detail {

namespace {

std::string taskFile(pid_t thread, const char* name) {
  return "/proc/self/task/" + std::to_string(thread) + "/" + name;
}

// The state letter of /proc/.../stat, after the command name in parentheses.
char stateOf(pid_t thread) {
  std::ifstream stat(taskFile(thread, "stat"));
  std::string text;
  std::getline(stat, text);
  const auto end = text.rfind(')');
  // In "12 (a) b) S 1" the last ')' is followed by a space and then the letter. A missing or short
  // line gives '?', which counts as not sleeping.
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

}  // namespace

pid_t currentOsThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool blockedOutsideTheKernel(pid_t thread) {
  // Zero stands for no thread.
  if (thread == 0 || stateOf(thread) != 'S') return false;
  long call = -1;
  std::ifstream(taskFile(thread, "syscall")) >> call;
  return call >= 0 && call != SYS_futex;
}

}  // namespace kernel::detail

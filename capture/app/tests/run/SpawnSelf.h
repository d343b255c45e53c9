#pragma once
// This test program again, in a process of its own.
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vorncap::test {

// Runs `test` with `variable` set to `value`; the child's id, or -1.
inline pid_t spawnSelf(const char* test, const char* variable, const std::string& value) {
  setenv(variable, value.c_str(), 1);
  std::string filter = std::string("--gtest_filter=") + test;
  char program[] = "/proc/self/exe";
  char* arguments[] = {program, filter.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawn(&child, program, nullptr, nullptr, arguments, environ);
  unsetenv(variable);
  return failed ? -1 : child;
}

}  // namespace vorncap::test

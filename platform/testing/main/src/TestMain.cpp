// The main of every test program. The process is marked as a test (TARNEX_TEST_BIN,
// as CTest sets it), so that it never falls back on the user's machine root, and a
// failed consistency check fails the running test. Unless the caller names one, the motion
// controller's port is one nothing listens on (port 1): a simulator or controller running on
// the machine never answers a test that expects no controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "trace/Trace.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  setenv("TARNEX_TEST_BIN", folder.c_str(), 0);
  setenv("TARNEX_6K_PORT", "1", 0);
  trace::setCheckHook([](std::string_view text) { ADD_FAILURE() << text; });
  return RUN_ALL_TESTS();
}

/*
 * Checks that a fixture's root exists as a folder and is the one TARNEX_ROOT names.
 */
#include "testing/MachineRootTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MachineRootFixture : public testing::MachineRootTest {};

TEST_F(MachineRootFixture, RunsInsideItsOwnRoot) {
  const char* root = std::getenv("TARNEX_ROOT");
  // Ends the test before a null pointer is compared as text.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, machineRootPath().string());
  EXPECT_TRUE(std::filesystem::is_directory(machineRootPath()));
}

}  // namespace

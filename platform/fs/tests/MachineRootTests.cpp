/*
 * Checks where the machine root lies for each state of the environment: TARNEX_ROOT given, empty
 * or unset, inside a test run or outside one. HOME is pointed into the test's own folder wherever
 * the default is tried, so the user's real folder is not touched.
 */
#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"
#include "testing/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

class MachineRoot : public testing::MachineRootTest {};

TEST_F(MachineRoot, FollowsTarnexRootAndCreatesFolders) {
  EXPECT_EQ(fs::machineRoot(), machineRootPath());
  EXPECT_EQ(fs::programFolder(), machineRootPath() / "program");
  EXPECT_EQ(fs::dataFolder(), machineRootPath() / "data");
  EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / "program"));
  EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / "data"));
}

TEST_F(MachineRoot, CreatesAMissingRoot) {
  // Two levels are missing, so creating just the last folder would not be enough.
  const auto nested = machineRootPath() / "not" / "yet";
  setenv("TARNEX_ROOT", nested.c_str(), 1);
  EXPECT_EQ(fs::machineRoot(), nested);
  EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST_F(MachineRoot, DefaultsToTheUsersShareFolderOutsideTests) {
  testing::ScopedVariable home("HOME", machineRootPath().c_str());
  // With this variable set, the default root is refused by a throw; hiding it lets the lookup
  // reach HOME.
  testing::ScopedVariable notATest("TARNEX_TEST_BIN", nullptr);
  // An empty TARNEX_ROOT has to act like an unset one.
  for (const char* unsetRoot : {"", static_cast<const char*>(nullptr)}) {
    testing::ScopedVariable root("TARNEX_ROOT", unsetRoot);
    EXPECT_EQ(fs::machineRoot(), machineRootPath() / ".local" / "share" / "tarnex");
  }
  EXPECT_TRUE(std::filesystem::is_directory(machineRootPath() / ".local" / "share" / "tarnex"));
}

TEST_F(MachineRoot, ATestWithoutItsOwnRootIsRefusedTheUsersOne) {
  // The refusal depends on this variable, so the test stops here if the runner did not set it.
  ASSERT_NE(std::getenv("TARNEX_TEST_BIN"), nullptr);
  testing::ScopedVariable home("HOME", machineRootPath().c_str());
  for (const char* unsetRoot : {"", static_cast<const char*>(nullptr)}) {
    testing::ScopedVariable root("TARNEX_ROOT", unsetRoot);
    EXPECT_THROW(fs::machineRoot(), std::runtime_error);
    EXPECT_THROW(fs::programFolder(), std::runtime_error);
  }
  // Shows that the refusal came before any folder was created under HOME.
  EXPECT_FALSE(std::filesystem::exists(machineRootPath() / ".local"));
}

}  // namespace

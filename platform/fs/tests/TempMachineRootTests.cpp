/*
 * Checks that a temporary root sets TARNEX_ROOT while it lives and afterwards restores the earlier
 * state, whether that was a value or unset.
 */
#include "fs/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string currentRoot() {
  const char* root = std::getenv("TARNEX_ROOT");
  // The marker keeps an unset variable apart from an empty one.
  return root ? root : "<unset>";
}

TEST(TempMachineRoot, PointsTheRootAtAFreshFolderAndCleansUp) {
  setenv("TARNEX_ROOT", "/previous/root", 1);
  std::filesystem::path kept;
  {
    fs::TempMachineRoot first;
    // Destroyed before first, so TARNEX_ROOT goes back to first's folder and then to
    // "/previous/root".
    fs::TempMachineRoot second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(std::filesystem::is_directory(first.path()));
    EXPECT_TRUE(std::filesystem::is_empty(first.path()));
    EXPECT_EQ(currentRoot(), second.path().string());
    // Makes the folder non-empty, so the cleanup has to delete contents too.
    std::ofstream(first.path() / "file") << "content";
    kept = first.path();
  }
  EXPECT_EQ(currentRoot(), "/previous/root");
  EXPECT_FALSE(std::filesystem::exists(kept));
  unsetenv("TARNEX_ROOT");
}

TEST(TempMachineRoot, UnsetRootStaysUnset) {
  unsetenv("TARNEX_ROOT");
  { fs::TempMachineRoot root; }
  EXPECT_EQ(std::getenv("TARNEX_ROOT"), nullptr);
}

}  // namespace

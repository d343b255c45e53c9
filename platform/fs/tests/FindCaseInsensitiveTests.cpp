/*
 * Checks that a path is matched name by name against the disk without regard to case, and that the
 * spelling found there is returned. The fixture lays out mixed-case names under the machine root,
 * and the tests ask for them in other spellings. They need a case-sensitive file system, since one
 * test keeps two names that differ only in case.
 */
#include "fs/FindCaseInsensitive.h"
#include "testing/MachineRootTest.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class FindCaseInsensitive : public testing::MachineRootTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(machineRootPath() / "Program" / "Sub Folder");
    std::ofstream(machineRootPath() / "Program" / "Sub Folder" / "ProgramDB.mdb") << "x";
    std::ofstream(machineRootPath() / "Program" / "aquick.mdb") << "x";
  }
};

TEST_F(FindCaseInsensitive, FindsTheSpellingOnDisk) {
  const auto root = machineRootPath();
  struct Case {
    std::filesystem::path asked;
    std::filesystem::path found;
  };
  // The last case shows that ".." stays in the result instead of being folded away, while the
  // search goes on in the parent folder.
  const Case cases[] = {
      {root / "Program" / "aquick.mdb", root / "Program" / "aquick.mdb"},
      {root / "PROGRAM" / "AQUICK.MDB", root / "Program" / "aquick.mdb"},
      {root / "program" / "sub folder" / "programdb.mdb", root / "Program" / "Sub Folder" / "ProgramDB.mdb"},
      {root / "program" / "SUB FOLDER", root / "Program" / "Sub Folder"},
      {root / "program" / "sub folder" / ".." / "Aquick.mdb", root / "Program" / "Sub Folder" / ".." / "aquick.mdb"},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::findCaseInsensitive(c.asked), c.found) << c.asked;
}

TEST_F(FindCaseInsensitive, ReturnsTheInputWhenNothingMatches) {
  const auto root = machineRootPath();
  // The misses are a last name, a folder on the way and a name below a regular file. "program"
  // alone would match "Program", yet it comes back as asked: a partly corrected path is not
  // returned.
  for (const auto& asked :
       {root / "program" / "missing.mdb", root / "nowhere" / "aquick.mdb", root / "program" / "aquick.mdb" / "inside"})
    EXPECT_EQ(fs::findCaseInsensitive(asked), asked);
}

TEST_F(FindCaseInsensitive, PrefersAnExactMatchAndOtherwiseTheFirstName) {
  const auto folder = machineRootPath() / "Program";
  std::ofstream(folder / "Data.txt") << "x";
  std::ofstream(folder / "DATA.txt") << "x";
  EXPECT_EQ(fs::findCaseInsensitive(folder / "Data.txt"), folder / "Data.txt");
  // Neither spelling is exact, so the first in byte order is expected: 'A' (65) comes before 'a'
  // (97).
  EXPECT_EQ(fs::findCaseInsensitive(folder / "data.txt"), folder / "DATA.txt");
}

TEST_F(FindCaseInsensitive, WorksOnRelativePaths) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(machineRootPath());
  EXPECT_EQ(fs::findCaseInsensitive("program/AQUICK.mdb"), std::filesystem::path("Program/aquick.mdb"));
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(previous);
}

}  // namespace

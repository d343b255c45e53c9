/*
 * Checks that a file is replaced whole or not at all. After each success or failure the tests look
 * at the target and count the folder's entries, because a temporary file left behind would show up
 * as an extra one.
 */
#include "fs/ReplaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>

#include "testing/MachineRootTest.h"

namespace {

namespace stdfs = std::filesystem;

class ReplaceFileTest : public testing::MachineRootTest {
 protected:
  std::string contents(const stdfs::path& file) const {
    // Binary mode keeps "\r\n" as written on platforms that translate line ends.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What the folder holds besides the files the test made.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator()));
  }

  // Initialised before SetUp runs, so the base class must know its path once constructed. The
  // order of the two members matters too, as file is built from folder.
  const stdfs::path folder = machineRootPath() / "lists";
  const stdfs::path file = folder / "list.txt";

  void SetUp() override { stdfs::create_directories(folder); }
};

TEST_F(ReplaceFileTest, ANewFileIsWrittenAndAnOldOneReplacedWhole) {
  fs::replaceFile(file, "first\r\n");
  EXPECT_EQ(contents(file), "first\r\n");
  // Shorter than the first text, so a tail left from the old contents would show.
  fs::replaceFile(file, "2");
  EXPECT_EQ(contents(file), "2");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFileTest, AReadOnlyFileIsRefusedAndKept) {
  std::ofstream(file) << "kept";
  stdfs::permissions(file, stdfs::perms::owner_read | stdfs::perms::group_read);
  try {
    fs::replaceFile(file, "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::permission_denied);
    // The message has to name the target, not the temporary file.
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
  }
  EXPECT_EQ(contents(file), "kept");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFileTest, AFolderThatIsNotThereIsTheReason) {
  try {
    // The missing target only selects the default permissions; the error arises when the temporary
    // file cannot be created in the missing folder.
    fs::replaceFile(folder / "missing" / "list.txt", "new");
    ADD_FAILURE() << "written into a missing folder";
  } catch (const std::system_error& e) { EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory); }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(ReplaceFileTest, AFolderInThePlaceOfTheFileIsKept) {
  stdfs::create_directory(file);
  // The folder passes the permission check and the temporary file is written, so it is the final
  // rename that fails; the count below shows that the temporary file was removed.
  EXPECT_THROW(fs::replaceFile(file, "new"), std::system_error);
  EXPECT_TRUE(stdfs::is_directory(file));
  EXPECT_EQ(entries(), 1u);
}

}  // namespace

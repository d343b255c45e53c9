/*
 * Checks an INI text held in memory and its way to and from disk. The in-memory tests cover lookup
 * without case, edits that leave other lines alone, and strict number parsing that does not depend
 * on the locale. The on-disk tests load and flush under a temporary root and check that a failed
 * flush leaves the old file whole with nothing beside it.
 */
#include "fs/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <string>
#include <system_error>

#include "testing/TempMachineRoot.h"

namespace {

// Holds what a rewrite could easily lose: a comment, spaces around '=', a value with its own '=',
// a blank line and a line that is no key at all.
const char* const kChart =
    "; chart settings\n"
    "[Axes]\n"
    "XMin = 0.5\n"
    "Title=Fe 2p = iron\n"
    "\n"
    "[Vendor Extras]\n"
    "Opaque line\n"
    "Mode=3\n";

TEST(IniFile, SectionsAndKeysAreFoundWithoutCase) {
  const fs::IniFile ini(kChart);
  EXPECT_EQ(ini.value("AXES", "xmin"), "0.5");
  EXPECT_EQ(ini.value("axes", "TITLE"), "Fe 2p = iron");
  EXPECT_EQ(ini.value("vendor extras", "mode"), "3");
  EXPECT_TRUE(ini.hasSection("Vendor EXTRAS"));
  // Mode exists, but only in the other section; a lookup does not reach across sections.
  EXPECT_EQ(ini.value("Axes", "Mode"), std::nullopt);
  EXPECT_EQ(ini.value("Missing", "XMin"), std::nullopt);
}

TEST(IniFile, WhatItDoesNotChangeIsWrittenBackAsRead) {
  fs::IniFile ini(kChart);
  // A changed key keeps its place and its spelling XMin, though not the spaces around '='. A new
  // key goes to the end of its section, here after the blank line, and a new section to the end of
  // the text.
  ini.set("axes", "XMIN", "2");
  ini.set("Axes", "YMax", "10");
  ini.set("Colours", "Back", "16777215");
  EXPECT_EQ(ini.text(),
            "; chart settings\n[Axes]\nXMin=2\nTitle=Fe 2p = iron\n\nYMax=10\n"
            "[Vendor Extras]\nOpaque line\nMode=3\n[Colours]\nBack=16777215\n");
}

TEST(IniFile, NumbersAreReadOnlyWhenTheWholeValueIsOne) {
  const fs::IniFile ini("[N]\na=1.25\nb=-3e2\nc=+7\nd=1,5\ne=12px\nf=\ng=nan(x\n");
  // The empty results cover a decimal comma, trailing letters, an empty value, an unfinished nan
  // and a key that is absent.
  const struct {
    const char* key;
    std::optional<double> number;
  } cases[] = {{"a", 1.25}, {"b", -300}, {"c", 7}, {"d", {}}, {"e", {}}, {"f", {}}, {"g", {}}, {"h", {}}};
  for (const auto& c : cases) EXPECT_EQ(ini.number("n", c.key), c.number) << c.key;
}

TEST(IniFile, IntegersAndFlagsAreReadOnlyFromDecimalWholeNumbers) {
  const fs::IniFile ini("[N]\na=1\nb=-7\nc=+12\nd=true\ne=0\nf=1.5\ng=2147483648\nh=+-1\ni=\nj=0x10\nk= 3 \n");
  // The value 2147483648 is one more than a 32-bit signed integer holds, so it gives none rather
  // than wrapping. Spaces around 3 are ignored. A flag is true for a non-zero integer, even -7,
  // and false where no integer can be read, so the word "true" gives false.
  const struct {
    const char* key;
    std::optional<std::int32_t> integer;
    bool flag;
  } cases[] = {{"a", 1, true},   {"b", -7, true},  {"c", 12, true},  {"d", {}, false},
               {"e", 0, false},  {"f", {}, false}, {"g", {}, false}, {"h", {}, false},
               {"i", {}, false}, {"j", {}, false}, {"k", 3, true},   {"missing", {}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ini.integer("n", c.key), c.integer) << c.key;
    EXPECT_EQ(ini.flag("n", c.key), c.flag) << c.key;
  }
}

TEST(IniFileOnDisk, AMissingFileReadsEmptyAndAFlushWritesItWhole) {
  const testing::TempMachineRoot root;
  const auto path = root.path() / "settings.ini";
  fs::IniFile ini = fs::IniFile::load(path);
  EXPECT_EQ(ini.text(), "");
  ini.set("Chart", "Visible", "1");
  ini.flush(path);
  EXPECT_EQ(fs::IniFile::load(path).value("chart", "visible"), "1");
  // One entry means that the flush left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 1);
}

TEST(IniFileOnDisk, AFailedFlushThrowsAndLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const testing::TempMachineRoot root;
  const auto folder = root.path() / "locked";
  std::filesystem::create_directory(folder);
  const auto path = folder / "settings.ini";
  std::ofstream(path) << "[Old]\nKey=1\n";
  ::chmod(folder.c_str(), 0555);
  // The folder takes no new entries while the file itself stays writable, so a flush that wrote in
  // place would succeed here and fail the test.
  fs::IniFile ini;
  ini.set("New", "Key", "2");
  EXPECT_THROW(ini.flush(path), std::system_error);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(fs::IniFile::load(path).text(), "[Old]\nKey=1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(IniFileOnDisk, AReadOnlyFileIsNotReplaced) {
  const testing::TempMachineRoot root;
  const auto path = root.path() / "settings.ini";
  std::ofstream(path) << "[Old]\nKey=1\n";
  ::chmod(path.c_str(), 0444);
  // The folder is writable this time, so the refusal has to come from the file's own mode.
  EXPECT_THROW(fs::IniFile("[New]\n").flush(path), std::system_error);
  EXPECT_EQ(fs::IniFile::load(path).text(), "[Old]\nKey=1\n");
}

TEST(IniFileOnDisk, AFolderInPlaceOfTheFileCannotBeLoaded) {
  const testing::TempMachineRoot root;
  EXPECT_THROW(fs::IniFile::load(root.path()), std::system_error);
}

TEST(IniFile, NumbersUseTheCLocaleWhateverTheProcesssLocale) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  fs::IniFile ini;
  ini.setNumber("Scale", "Step", 0.25);
  ini.set("Scale", "Width", "1.5");
  // Both reads happen under the German locale, whose decimal comma could turn 0.25 into "0,25" or
  // stop the parse of "1.5" after the 1. The old locale is back before anything is compared.
  const auto step = ini.value("scale", "step");
  const auto width = ini.number("scale", "width");
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(step, "0.25");
  EXPECT_EQ(width, 1.5);
}

}  // namespace

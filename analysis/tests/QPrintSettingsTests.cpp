// The quick-print settings file "QPrint.ini": its seven lines, reading in any order, texts with
// commas and quotes, lines that cannot be read, and the file found without regard to case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "QPrintSettings.h"
#include "testing/TempMachineRoot.h"

namespace analysis::test {
namespace {

// Checks the quick-print settings first as text, written by QPrintText and read by ReadQPrintText,
// and then as a file through SaveQPrint and LoadQPrint. What is written must read back equal,
// while lines that do not fit the format leave their field at its default. The file tests each
// work in a temporary folder of their own.
std::string fileText(const std::filesystem::path& path) {
  // Binary mode keeps the carriage returns, which the comparison with QPrintText needs.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(QPrintSettings, TheDialogWritesItsSevenLinesInOrder) {
  const QPrintSettings settings{true, false, true, false, "Corvane", "Lab 2", "Room 5"};
  EXPECT_EQ(QPrintText(settings),
            "\"[Company Header]\",\"Yes\"\r\n\"[Spectrum Data]\",\"No\"\r\n\"[Spectrum Graphic]\",\"Yes\"\r\n"
            "\"[Spectrum Parms]\",\"No\"\r\n\"[Company Name]\",\"Corvane\"\r\n\"[Info Line 1]\",\"Lab 2\"\r\n"
            "\"[Info Line 2]\",\"Room 5\"\r\n");
}

TEST(QPrintSettings, TextsWithCommasAndQuotesReadBackWhole) {
  // The last text consists of two quotes and nothing else, the case most easily taken for an empty
  // field.
  const QPrintSettings settings{false, true, false, true, "Corvane, Inc.", "the \"best\" lab", "\"\""};
  EXPECT_EQ(ReadQPrintText(QPrintText(settings)), settings);
}

TEST(QPrintSettings, OnlyYesSetsAFlag) {
  // The value must be exactly "Yes"; "yes" leaves the flag off.
  EXPECT_EQ(ReadQPrintText("\"[Spectrum Data]\",\"yes\"\r\n"), QPrintSettings{});
  EXPECT_TRUE(ReadQPrintText("\"[Spectrum Data]\",\"Yes\"\r\n").spectrumData);
  // The label is matched by case too, unlike the name of the file.
  EXPECT_FALSE(ReadQPrintText("\"[spectrum data]\",\"Yes\"\r\n").spectrumData);
}

TEST(QPrintSettings, LinesComeInAnyOrderAndUnreadableOnesArePassedOver) {
  const QPrintSettings read = ReadQPrintText(
      "\"[Info Line 2]\",\"two\"\n"
      "garbage \"unclosed\n"
      "\"[Other]\",\"x\"\r\n"
      "\"[Company Header]\",\"Yes\",\"extra\"\r\n"
      "\"[Company Name]\",12\r\n"
      "\"[Spectrum Graphic]\",\"Yes\"\r\n"
      "\"[Info Line 1]\",\"one");
  EXPECT_EQ(read, (QPrintSettings{false, false, true, false, "", "", "two"}));
}

class QPrintFileTest : public ::testing::Test {
 protected:
  ::testing::TempMachineRoot root;
};

TEST_F(QPrintFileTest, AMissingFileGivesTheDefaultsAndASavedOneIsFoundWhateverItsCase) {
  EXPECT_EQ(LoadQPrint(root.path()), QPrintSettings{});
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // it is loaded.
  std::ofstream(root.path() / "QPRINT.INI") << "\"[Company Name]\",\"Upper\"\r\n";
  EXPECT_EQ(LoadQPrint(root.path()).companyName, "Upper");
  const QPrintSettings settings{true, true, true, true, "Saved", "", ""};
  SaveQPrint(root.path(), settings);
  // Saving goes into the file already there under its own spelling, so no second one appears
  // beside it.
  EXPECT_EQ(fileText(root.path() / "QPRINT.INI"), QPrintText(settings));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "QPrint.ini"));
  EXPECT_EQ(LoadQPrint(root.path()), settings);
}

TEST_F(QPrintFileTest, AFileThatCannotBeWrittenThrowsAndStaysAsItWas) {
  const auto file = root.path() / "QPrint.ini";
  std::ofstream(file) << "\"[Company Name]\",\"Old\"\r\n";
  ::chmod(file.c_str(), 0444);
  // The file is read-only by now. The error must come before the old content is touched, as the
  // next line checks.
  EXPECT_THROW(SaveQPrint(root.path(), QPrintSettings{true, true, true, true, "New", "", ""}), std::system_error);
  EXPECT_EQ(LoadQPrint(root.path()).companyName, "Old");
}

}  // namespace
}  // namespace analysis::test

/*
 * Checks how signature factors are computed from counts and how they are stored, without a form.
 * computeSignature turns a spectrum into 128 factors, saveSignature moves the present file to a
 * numbered copy before writing them, and readSignature reads them back. The file tests work in a
 * temporary machine root, which also holds the registry value naming the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "controllercore/SignatureFile.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument {
namespace {

class SignatureFileTest : public ::testing::MachineRootTest {
 protected:
  std::filesystem::path path = machineRootPath() / "sig.txt";

  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
};

// Each factor is the sum over number of points times count: 250 / (4 × 100) = 0.625. The padding
// up to 128 does not enter the mean, which is taken over the 4 points given.
TEST(SignatureCapture, TheMeanCountOverEachCount) {
  const auto factors = computeSignature({100, 100, 50, 0});
  ASSERT_EQ(factors.size(), 128u);
  EXPECT_DOUBLE_EQ(factors[0], 0.625);
  EXPECT_DOUBLE_EQ(factors[1], 0.625);
  EXPECT_DOUBLE_EQ(factors[2], 1.25);
  EXPECT_DOUBLE_EQ(factors[3], 250 / 999999999.0);
  EXPECT_DOUBLE_EQ(factors[127], factors[3]) << "padded with the last value";
}

TEST(SignatureCapture, AShortSpectrumIsPaddedAndALongOneCut) {
  std::vector<std::int32_t> counts(100, 10);
  // The last count differs from the others, so the padding is seen to repeat it: the sum is 99 ×
  // 10 + 20 = 1010, over 100 × 10 for the first channels and 100 × 20 from channel 99 on.
  counts[99] = 20;
  const auto shortOne = computeSignature(counts);
  EXPECT_DOUBLE_EQ(shortOne[0], 1010.0 / 1000);
  for (std::size_t k = 99; k < 128; ++k) EXPECT_DOUBLE_EQ(shortOne[k], 1010.0 / 2000) << k;

  std::vector<std::int32_t> longOne(129, 5);
  longOne[128] = 1000000;
  for (double factor : computeSignature(longOne)) EXPECT_DOUBLE_EQ(factor, 1) << "only the first 128 counted";
  EXPECT_EQ(computeSignature({}), std::vector<double>(128, 0.0));
}

// The sum is 128 × 2000000000 = 256000000000, far beyond the 2147483647 that a 32-bit count can
// hold, so it has to be added up in a wider type.
TEST(SignatureCapture, TheSumOfCountsDoesNotOverflow) {
  const std::vector<std::int32_t> counts(128, 2000000000);
  for (double factor : computeSignature(counts)) EXPECT_DOUBLE_EQ(factor, 1);
}

TEST_F(SignatureFileTest, TheDefaultFileIs128OnesWithCrLf) {
  createDefaultSignature(path);
  std::string expected;
  for (int k = 0; k < 128; ++k) expected += "1\r\n";
  EXPECT_EQ(contents(path), expected);
  EXPECT_EQ(readSignature(path), std::vector<double>(128, 1.0));
}

TEST_F(SignatureFileTest, AnExistingFileSurvivesEnsuringTheDefault) {
  write(path, "2\r\n3\r\n");
  ensureSignatureFile(path);
  EXPECT_EQ(contents(path), "2\r\n3\r\n");
}

// Reading ends at the x, so the 5 behind it is lost, and a missing file gives an empty list
// instead of an error.
TEST_F(SignatureFileTest, ReadingTakesCommasBlanksAndLinesAndStopsAtText) {
  write(path, "1.5, 2\r\n  3e-1\t4,x,5");
  EXPECT_EQ(readSignature(path), (std::vector<double>{1.5, 2, 0.3, 4}));
  EXPECT_TRUE(readSignature(machineRootPath() / "missing.txt").empty());
}

// A save fills the gap at .2 although .3 exists, so a number does not tell the age of a copy. Once
// the gap is closed, historyFiles reaches .3 as well.
TEST_F(SignatureFileTest, HistoryNamesTakeTheSmallestFreeNumber) {
  write(path, "old");
  write(path.string() + ".1", "1");
  write(path.string() + ".3", "3");
  EXPECT_EQ(nextHistoryPath(path), path.string() + ".2");
  EXPECT_EQ(historyFiles(path), std::vector<std::filesystem::path>{path.string() + ".1"}) << "up to the first gap";

  saveSignature(path, std::vector<double>(128, 1.0));
  EXPECT_EQ(contents(path.string() + ".2"), "old");
  EXPECT_EQ(historyFiles(path).size(), 3u);
}

TEST_F(SignatureFileTest, ASavedFileIsReadByTheControllerInReversedChannelOrder) {
  std::vector<double> factors;
  // The values all differ, so a wrong order would show: the first line, 0.5, must arrive in the
  // controller's channel 127. They are exact in binary, unlike factors[3], which needs all its
  // digits to come back equal.
  for (int k = 0; k < 128; ++k) factors.push_back(0.5 + k / 256.0);
  factors[3] = 250 / 999999999.0;
  saveSignature(path, factors);
  EXPECT_EQ(readSignature(path), factors) << "the numbers keep every digit";
  std::ifstream in(path, std::ios::binary);
  const auto read = controller::readSignature(in);
  ASSERT_TRUE(read);
  for (std::size_t k = 0; k < 128; ++k) EXPECT_DOUBLE_EQ((*read)[127 - k], factors[k]) << k;
  const std::string text = contents(path);
  EXPECT_EQ(text.substr(0, 7), "0.5\r\n0.");
  EXPECT_EQ(text.find(','), std::string::npos) << "a point whatever the locale";
}

// The number of values is checked before the old file is moved, so a refusal leaves neither a
// changed file nor a history copy.
TEST_F(SignatureFileTest, SavingOtherThan128ValuesIsRefusedWithoutTouchingTheFile) {
  write(path, "kept");
  EXPECT_THROW(saveSignature(path, {}), std::runtime_error);
  EXPECT_EQ(contents(path), "kept");
  EXPECT_TRUE(historyFiles(path).empty());
}

TEST_F(SignatureFileTest, TheDefaultPathIsStoredWhenNoneIs) {
  EXPECT_EQ(storedSignaturePath(), "");
  const auto chosen = signaturePathStoringDefault();
  EXPECT_EQ(chosen, fs::programFolder() / "sig.txt");
  EXPECT_EQ(storedSignaturePath(), chosen.string());
  // A path already stored is returned as it is; the default is written only where none was found.
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey).writeString(kSignaturePathValue, path.string());
  EXPECT_EQ(signaturePathStoringDefault(), path);
}

}  // namespace
}  // namespace vorninstrument

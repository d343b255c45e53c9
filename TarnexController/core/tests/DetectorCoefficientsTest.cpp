/*
 * Pins down how detector coefficients travel between text, the coefficient table and channel
 * energies. The first tests write and read three comma-separated numbers, including under a locale
 * with a decimal comma, and check the strict number parsing on its own. The later ones fill a
 * table with a different set for each resolution, so that an energy or width taken from the wrong
 * row shows.
 */
#include "controllercore/DetectorCoefficients.h"

#include <gtest/gtest.h>

#include <clocale>

#include "controllercore/NumberText.h"

namespace {

using namespace controller;

TEST(CoefficientText, JoinsShortestTextsByCommas) {
  // A detector width becomes a purely linear set by spreading it over 128 channels:
  // 3.64117916327029 / 128 = 0.0284467122130491, in the last place.
  EXPECT_EQ(coefficientText(linearCoefficients(3.64117916327029)), "0,0,0.0284467122130491");
  EXPECT_EQ(coefficientText({-1.5e-7, 2.25e-5, 0.05}), "-1.5E-07,2.25E-05,0.05");
}

struct CoefficientCase {
  const char* text;
  std::optional<CoefficientSet> set;
};

class CoefficientTextReading : public testing::TestWithParam<CoefficientCase> {};

TEST_P(CoefficientTextReading, TakesTheFirstThreeNumbers) {
  EXPECT_EQ(readCoefficientText(GetParam().text), GetParam().set);
}

// Empty pieces between commas are skipped, but a piece holding only a blank fails the whole text.
// Reading stops after three numbers, so the x in "1,2,3,x" does no harm, while "0,5;0,0,1" fails
// at its second piece, "5;0".
INSTANTIATE_TEST_SUITE_P(Texts, CoefficientTextReading,
                         testing::Values(CoefficientCase{"0,0,0.05", CoefficientSet{0, 0, 0.05}},
                                         CoefficientCase{"1E-07, -2.5 ,3", CoefficientSet{1e-7, -2.5, 3}},
                                         CoefficientCase{",1,,2,3,", CoefficientSet{1, 2, 3}},
                                         CoefficientCase{"1,2,3,x", CoefficientSet{1, 2, 3}},
                                         CoefficientCase{"1,2", std::nullopt}, CoefficientCase{"", std::nullopt},
                                         CoefficientCase{"1,x,3", std::nullopt}, CoefficientCase{"1, ,3", std::nullopt},
                                         CoefficientCase{"0,5;0,0,1", std::nullopt}));

// The user's locale must not change how coefficients are written or read.
TEST(CoefficientText, IgnoresTheProcessLocale) {
  // Copied into a string because the next setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const std::string text = coefficientText({0.5, 0.25, 0.125});
  const auto set = readCoefficientText("0.5,0.25,0.125");
  const std::string six = sixDecimals(60.5);
  // Restored before the expectations, so that neither they nor later tests run under the German
  // locale.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, "0.5,0.25,0.125");
  EXPECT_EQ(set, (CoefficientSet{0.5, 0.25, 0.125}));
  EXPECT_EQ(six, "60.500000");
}

TEST(NumberText, ReadsWholeNumbersOnly) {
  EXPECT_EQ(readInteger(" 42 "), 42);
  EXPECT_EQ(readInteger("+7"), 7);
  EXPECT_EQ(readInteger("-2147483648"), INT32_MIN);
  // One above the largest 32-bit integer: overflow gives no value instead of wrapping or clamping.
  EXPECT_EQ(readInteger("2147483648"), std::nullopt);
  EXPECT_EQ(readInteger("12.5"), std::nullopt);
  EXPECT_EQ(readInteger(""), std::nullopt);
  EXPECT_EQ(readDouble(" 1.5E3"), 1500.0);
  EXPECT_EQ(readDouble("1,5"), std::nullopt);
  EXPECT_EQ(readDouble("1e999"), std::nullopt);
  EXPECT_EQ(readDouble("inf"), std::nullopt);
  EXPECT_EQ(readDouble("+.5"), 0.5);
}

class ChannelEnergies : public testing::Test {
 protected:
  ChannelEnergies() {
    for (int res = 0; res < kResolutions; ++res) table[res] = {0.001 * res, 0.01 * res, 0.1 * (res + 1)};
  }
  CoefficientTable table;
};

TEST_F(ChannelEnergies, FollowTheCubicWithHlinAndTheLinearTermWithout) {
  // Resolution index 2: k3 0.002, k2 0.02, k1 0.3.
  EXPECT_DOUBLE_EQ(ChannelEnergy(table, 10, 500.0, 2, true), 500.0 + 2.0 + 2.0 + 3.0);
  // At offset -10 only the square keeps its sign: 0.002 * -1000 = -2, 0.02 * 100 = 2 and 0.3 * -10
  // = -3.
  EXPECT_DOUBLE_EQ(ChannelEnergy(table, -10, 0.0, 2, true), -2.0 + 2.0 - 3.0);
  EXPECT_DOUBLE_EQ(ChannelEnergy(table, 10, 500.0, 2, false), 503.0);
  EXPECT_DOUBLE_EQ(ChannelEnergy(table, 0, 500.0, 4, true), 500.0);
}

TEST_F(ChannelEnergies, TakeTheResolutionModuloFive) {
  EXPECT_EQ(ChannelEnergy(table, 10, 0.0, 7, true), ChannelEnergy(table, 10, 0.0, 2, true));
  // A negative resolution index is taken as a large unsigned number.
  EXPECT_EQ(ChannelEnergy(table, 10, 0.0, static_cast<unsigned>(-1), true),
            ChannelEnergy(table, 10, 0.0, 0xFFFFFFFFu % 5, true));
}

TEST_F(ChannelEnergies, WidthsClampTheOffsetToTheDetector) {
  EXPECT_EQ(ChannelWidth(table, 100, 3, true), ChannelWidth(table, 63, 3, true));
  EXPECT_EQ(ChannelWidth(table, -100, 3, true), ChannelWidth(table, -64, 3, true));
  EXPECT_NEAR(ChannelWidth(table, 5, 1, false), 0.2, 1e-12);
  // The width is the step up to the next channel, energy(1) - energy(0) = 0.211; the step from the
  // channel below would be 0.191.
  EXPECT_NEAR(ChannelWidth(table, 0, 1, true), 0.001 + 0.01 + 0.2, 1e-12);
}

TEST(DetectorCoefficientTable, StartsLinearOverTheBuiltInWidths) {
  EXPECT_EQ(detectorCoefficients()[2], linearCoefficients(15.3));
  EXPECT_EQ(linearCoefficients(12.8), (CoefficientSet{0, 0, 0.1}));
}

}  // namespace

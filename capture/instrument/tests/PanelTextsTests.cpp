/*
 * Checks the pure text and number helpers of the panel, which need no form or registry.
 */
#include <gtest/gtest.h>

#include "vorninstrument/PanelTexts.h"

namespace vorninstrument {
namespace {

TEST(PanelTexts, DurationsInSeconds) {
  const std::vector<std::pair<std::string, long>> cases = {{"15", 15},     {"1:30", 90}, {"1:00:00", 3600},
                                                           {"1:2:3:4", 0}, {"", 0},      {"0:04:40", 280}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseDurationSeconds(text), seconds) << text;
}

// The expected times follow first × (second + fifth) / third × fourth / 1000 seconds: (20 + 8) / 1
// × 100 / 1000 = 2.8, shown as 3. With a step of -1, (3600 + 60) / -1 gives -3660 s, or -1:01:00.
TEST(PanelTexts, ScanTimeRoundsToWholeSecondsAndPadsMinutesAndSeconds) {
  EXPECT_EQ(ScanTimeText(1, 20, 1, 100, 8), "0:00:03") << "2.8 s";
  EXPECT_EQ(ScanTimeText(100, 20, 1, 100, 8), "0:04:40") << "280 s";
  EXPECT_EQ(ScanTimeText(1, 200, 1, 1000, 0), "0:03:20");
  EXPECT_EQ(ScanTimeText(10, 3592, 1, 1000, 8), "10:00:00");
  EXPECT_EQ(ScanTimeText(1, 20, -0.1, 100, 0), "-0:00:20") << "a step below zero: one sign, not one a field";
  EXPECT_EQ(ScanTimeText(1, 3600, -1, 1000, 60), "-1:01:00");
}

TEST(PanelTexts, PointCountRoundsHalvesToEven) {
  EXPECT_EQ(PointCount(2.5, 1), 4);
  EXPECT_EQ(PointCount(1.5, 1), 2);
  EXPECT_EQ(PointCount(20, 0.1), 201);
}

TEST(PanelTexts, CountRateIsSixCharactersWide) {
  EXPECT_EQ(CountRateText(42), "    42");
  EXPECT_EQ(CountRateText(1234567), "123456");
  EXPECT_EQ(CountRateText(0), "     0");
}

TEST(PanelTexts, AFlagIsSetByAnyTextButEmptyOrZero) {
  EXPECT_FALSE(IsFlagSet(""));
  EXPECT_FALSE(IsFlagSet("0"));
  EXPECT_TRUE(IsFlagSet("1"));
  EXPECT_TRUE(IsFlagSet("2")) << "a stored 2 still asks for the correction once";
}

}  // namespace
}  // namespace vorninstrument

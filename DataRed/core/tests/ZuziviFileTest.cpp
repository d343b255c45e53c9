/*
 * Covers the parsing of textual headers, time stamps, file names and composition lines in this
 * format. Text that can't be read yields an empty optional, the kind Neither, or a default for a
 * missing trailing field, so the tests look as much at refusals and fallbacks as at values.
 */
#include "spectrelcore/ZuziviFile.h"

#include <gtest/gtest.h>

namespace {

using zuzivi::TimeStamp;

// ASSERT_TRUE leaves this function before an empty optional is dereferenced; the calling test
// still goes on with its next stamp.
void expectTime(const std::optional<TimeStamp>& t, TimeStamp expected) {
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(std::tie(t->year, t->month, t->day, t->hour, t->minute, t->second),
            std::tie(expected.year, expected.month, expected.day, expected.hour, expected.minute, expected.second));
}

TEST(ZuziviTimeStamp, ReadsBothForms) {
  expectTime(zuzivi::ParseTimeStamp("Tue Jan 2 14:05:09 1996"), {1996, 1, 2, 14, 5, 9});
  expectTime(zuzivi::ParseTimeStamp("Wed dec 31 23:59:59 1997"), {1997, 12, 31, 23, 59, 59});
  // The month comes before the day, and a stamp without a time means midnight.
  expectTime(zuzivi::ParseTimeStamp("Tue 1/2/1996"), {1996, 1, 2, 0, 0, 0});
  expectTime(zuzivi::ParseTimeStamp("Fri 12/31/9999"), {9999, 12, 31, 0, 0, 0});
  expectTime(zuzivi::ParseTimeStamp("Sat Jan 1 00:00:00 100"), {100, 1, 1, 0, 0, 0});
}

// Two-digit years are refused, not completed to 1996. The test above accepts 100 and 9999 as
// years.
TEST(ZuziviTimeStamp, AYearOutsideWhatADateHoldsGivesNoDate) {
  for (const char* text : {"Tue 1/2/96", "Tue Jan 2 14:05:09 99", "Tue 1/2/10000", "Tue Jan 2 14:05:09 -1996"})
    EXPECT_FALSE(zuzivi::ParseTimeStamp(text).has_value()) << text;
}

TEST(ZuziviTimeStamp, RefusesIncompleteOrImpossibleStamps) {
  for (const char* text : {"", "Tue", "Tue Foo 2 14:05:09 1996", "Tue Jan 0 14:05:09 1996", "Tue Jan 2 14:05:09 0",
                           "Tue Jan 2 14:05", "Tue 1/2", "Tue Feb 30 10:00:00 1996", "Tue Jan 2 25:00:00 1996"}) {
    EXPECT_FALSE(zuzivi::ParseTimeStamp(text).has_value()) << text;
  }
}

// The key matches in any case but its value must match exactly, so "multiple regions" is refused.
// A file_type can contradict the data line but can't replace it.
TEST(ZuziviFileKind, DataDecidesAndAContradictingFileTypeRefuses) {
  using zuzivi::FileKind;
  EXPECT_EQ(zuzivi::KindOfHeader({"data=Multiple RegionS"}), FileKind::MultiRegion);
  EXPECT_EQ(zuzivi::KindOfHeader({"data=Multiple RegionS", "file_type=MRS"}), FileKind::MultiRegion);
  EXPECT_EQ(zuzivi::KindOfHeader({"DATA=Depth Profile", "file_type=DPR"}), FileKind::DepthProfile);
  EXPECT_EQ(zuzivi::KindOfHeader({"data=Multiple RegionS", "file_type=DPR"}), FileKind::Neither);
  EXPECT_EQ(zuzivi::KindOfHeader({"file_type=MRS"}), FileKind::Neither);
  EXPECT_EQ(zuzivi::KindOfHeader({"data=multiple regions"}), FileKind::Neither);
}

TEST(ZuziviNames, RegionAndCycleFilesAreNamedInHexadecimal) {
  EXPECT_EQ(zuzivi::RegionFilePath("/d/ABC", 12), std::filesystem::path("/d/ABC/C.reg"));
  EXPECT_EQ(zuzivi::CycleFilePath("/d/ABC", 10), std::filesystem::path("/d/ABC/a.mrs"));
  // Leading hexadecimal digits are read up to the first other character: b and e count, t stops.
  EXPECT_EQ(zuzivi::HexPrefix("beta.mrs"), 0xBEu);
  EXPECT_EQ(zuzivi::HexPrefix("01.mrs"), 1u);
  EXPECT_FALSE(zuzivi::HexPrefix("readme.mrs").has_value());
  EXPECT_FALSE(zuzivi::HexPrefix("").has_value());
}

TEST(ZuziviNames, LineNamesAndColours) {
  EXPECT_EQ(zuzivi::LineName(6, 2), "C 1s");
  EXPECT_EQ(zuzivi::LineName(91, 13), "Xx 3d5");
  EXPECT_EQ(zuzivi::LineName(92, 34), "U 6p3");
  EXPECT_EQ(zuzivi::LineName(93, 35), " ");
  // Numbers 1 to 13 span the colours checked here; 14 falls back to black.
  EXPECT_EQ(zuzivi::DepthProfileColor(1), 0x000080);
  EXPECT_EQ(zuzivi::DepthProfileColor(13), 0xFFFFFF);
  EXPECT_EQ(zuzivi::DepthProfileColor(14), 0x000000);
}

TEST(ZuziviCompositionEntry, AFullLineGivesEveryValue) {
  auto e =
      zuzivi::ParseCompositionEntry("1 284.5 1000.5 1 120 80 0 0.25 0 6 2 0 1 C-C bond   7 1486.6 0.6 100 1", 1253.6);
  ASSERT_TRUE(e.has_value());
  EXPECT_FLOAT_EQ(e->be, 284.5f);
  EXPECT_FLOAT_EQ(e->area, 1000.5f);
  EXPECT_TRUE(e->multFlag);
  EXPECT_EQ(e->lowBEIndex, 120);
  EXPECT_EQ(e->highBEIndex, 80);
  EXPECT_EQ(e->midBEIndex, 100);
  EXPECT_FLOAT_EQ(e->sensitivityFactor, 0.25f);
  EXPECT_EQ(e->atomicNumber, 6);
  EXPECT_EQ(e->orbitalCode, 2);
  EXPECT_TRUE(e->hasDisplayName);
  // The name occupies ten characters, so its two padding blanks stay and the next field follows
  // after one more.
  EXPECT_EQ(e->displayName, "C-C bond  ");
  EXPECT_FLOAT_EQ(e->srcEnergy, 1486.6f);
  EXPECT_FLOAT_EQ(e->sensFactorExp, 0.6f);
  EXPECT_TRUE(e->shirleyBackground);
}

TEST(ZuziviCompositionEntry, ShortLinesTakeDefaults) {
  // Twelve fields are the least accepted; the last call, with eleven, fails. The missing source
  // energy comes from the second argument, and the missing middle index from the high one, 80.
  auto e = zuzivi::ParseCompositionEntry("1 284.5 1000 0 120 80 0 0 0 6 2 0", 1253.6);
  ASSERT_TRUE(e.has_value());
  EXPECT_FLOAT_EQ(e->srcEnergy, 1253.6f);
  EXPECT_FLOAT_EQ(e->sensFactorExp, 0.7f);
  EXPECT_EQ(e->midBEIndex, 80);
  EXPECT_FALSE(e->shirleyBackground);
  EXPECT_FALSE(e->hasDisplayName);

  auto named = zuzivi::ParseCompositionEntry("1 284.5 1000 0 120 80 0 0 0 6 2 0 1", 1253.6);
  ASSERT_TRUE(named.has_value());
  // The flag announces a name, but no text follows, so it is cleared.
  EXPECT_FALSE(named->hasDisplayName);

  // A middle index of 130 lies outside 80 to 120 and is replaced by 80; with the flag 0 the name
  // text is skipped.
  auto outside = zuzivi::ParseCompositionEntry("1 284.5 1000 0 120 80 0 0 0 6 2 0 0 abcdefghij 0 1 1 130 0", 1.0);
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->midBEIndex, 80);
  EXPECT_EQ(outside->displayName, "");

  EXPECT_FALSE(zuzivi::ParseCompositionEntry("1 284.5 1000 0 120 80 0 0 0 6 2", 1.0).has_value());
}

}  // namespace

/*
 * Checks the date functions on DATE values, doubles whose whole part counts days and whose
 * fraction is the time of day. Expected dates come from at(), so a failure can lie in
 * com::makeDate as well as in the function under test. Comparisons are exact except where a clock
 * reading or a division comes in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ErrorsCheck.h"
#include "Locales.h"
#include "com/Date.h"
#include "vb/Dates.h"
#include "vb/Errors.h"
#include "vb/Format.h"

namespace vb {
namespace {

using testing::inEachLocale;

// Time parts left out mean midnight, so a bare date is a whole number: at(1900, 1, 1) is 2.
DATE at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return com::makeDate({year, month, day, hour, minute, second});
}

TEST(DatesTest, DayZeroIsTheThirtiethOfDecember1899) {
  EXPECT_EQ(at(1899, 12, 30), 0);
  EXPECT_EQ(at(1899, 12, 31), 1);
  EXPECT_EQ(at(1900, 1, 1), 2);
  EXPECT_EQ(at(1899, 12, 29), -1);
  EXPECT_EQ(DateText(0), "12:00:00 AM");
  EXPECT_EQ(CDate("1899-12-30"), 0);
}

TEST(DatesTest, DatesOutsideTheYears100To9999OverflowWhenShown) {
  // 2958466 is the day after 12/31/9999 and -657435 the day before 1/1/100. NaN is neither below
  // nor above a bound, so a check for those two alone would let it through.
  for (DATE d : {1e300, -1e300, 2958466.0, -657435.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_VB_ERROR(DateText(d), kOverflow);
    EXPECT_VB_ERROR(FormatDate(d, "yyyy-mm-dd"), kOverflow);
  }
  EXPECT_EQ(DateText(2958465.0), "12/31/9999");
  EXPECT_EQ(DateText(-657434.0), "1/1/100");
}

TEST(DatesTest, NowIsLocalTimeToTheSecond) {
  DATE now = Now();
  // Seconds since midnight. The tolerance below absorbs the rounding of a day count held in a
  // double, while a clock that kept fractions of a second would still fail.
  double seconds = (now - std::floor(now)) * 86400;
  EXPECT_NEAR(seconds, std::round(seconds), 1e-4);
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The clock is read a second time for this, hence the five seconds of leeway.
  EXPECT_NEAR(now, at(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec),
              5.0 / 86400);
}

TEST(DatesTest, ShortDateTextIsReadBackInEachLocale) {
  DATE acquired = at(2024, 3, 7, 14, 5, 9);
  inEachLocale([&] {
    EXPECT_EQ(DateText(acquired), "3/7/2024 2:05:09 PM");
    EXPECT_EQ(CDate(DateText(acquired)), acquired);
    EXPECT_EQ(CDate("2024-03-07 14:05:09"), acquired);
  });
  EXPECT_VB_ERROR(CDate("yesterday"), kTypeMismatch);
  EXPECT_VB_ERROR(CDate(std::string(200, '1')), kTypeMismatch);
}

TEST(DatesTest, TimeValueReadsATimeAlone) {
  EXPECT_DOUBLE_EQ(TimeValue("12:00:00"), 0.5);
  EXPECT_DOUBLE_EQ(TimeValue("6:00 PM"), 0.75);
  EXPECT_DOUBLE_EQ(TimeValue("00:01:30"), 90.0 / 86400);
  EXPECT_VB_ERROR(TimeValue("2024-03-07"), kTypeMismatch);
  EXPECT_VB_ERROR(TimeValue("noon"), kTypeMismatch);
}

TEST(DatesTest, DateAddByInterval) {
  struct Case {
    const char* interval;
    long number;
    DATE from, expected;
  };
  // "n" is minutes, "m" months. A month or year step falls back to the last day of a shorter
  // month: January 31 plus one month is February 29 in 2024. The "d" case crosses day zero, where
  // an OLE DATE counts its fraction away from zero: a day before 0.25 is -1.25, not -0.75.
  const Case cases[] = {{"s", 90, at(2024, 3, 7, 23, 59), at(2024, 3, 8, 0, 0, 30)},
                        {"n", -5, at(2024, 3, 7, 0, 2), at(2024, 3, 6, 23, 57)},
                        {"h", 24, at(2024, 2, 28, 12), at(2024, 2, 29, 12)},
                        {"d", -1, at(1899, 12, 30, 6), at(1899, 12, 29, 6)},
                        {"m", 1, at(2024, 1, 31), at(2024, 2, 29)},
                        {"m", -13, at(2024, 1, 15, 8), at(2022, 12, 15, 8)},
                        {"yyyy", 1, at(2024, 2, 29), at(2025, 2, 28)}};
  for (const Case& c : cases) EXPECT_EQ(DateAdd(c.interval, c.number, c.from), c.expected) << c.interval << c.number;
  EXPECT_VB_ERROR(DateAdd("x", 1, 0), kInvalidCall);
  EXPECT_VB_ERROR(DateAdd("yyyy", 9000, at(2024, 1, 1)), kInvalidCall);
  // Seconds and minutes are left out because their largest step stays in range: 2147483647 minutes
  // are about 4083 years, which from 2024 ends before 9999.
  for (const char* interval : {"yyyy", "m", "d", "h"}) {
    SCOPED_TRACE(interval);
    EXPECT_VB_ERROR(DateAdd(interval, std::numeric_limits<std::int32_t>::max(), at(2024, 1, 1)), kInvalidCall);
    EXPECT_VB_ERROR(DateAdd(interval, std::numeric_limits<std::int32_t>::min(), at(2024, 1, 1)), kInvalidCall);
  }
  EXPECT_EQ(DateAdd("s", std::numeric_limits<std::int32_t>::max(), at(2000, 1, 1)), at(2068, 1, 19, 3, 14, 7));
  EXPECT_EQ(DateAdd("d", -1, at(100, 1, 2)), at(100, 1, 1));
  EXPECT_EQ(DateAdd("s", 1, at(9999, 12, 31, 23, 59, 58)), at(9999, 12, 31, 23, 59, 59));
}

TEST(DatesTest, DateDiffCountsBoundaries) {
  struct Case {
    const char* interval;
    DATE first, second;
    long expected;
  };
  // What counts is the boundaries crossed, not the time elapsed: 10:00:59 to 10:01:00 is one
  // minute, and 23:59 to 00:01 is one hour as well as one day. Noon to noon across day zero is
  // -1.5 to 0.5, so plain subtraction would give 2 days instead of 1.
  const Case cases[] = {{"s", at(2024, 3, 7, 10), at(2024, 3, 7, 10, 1, 1), 61},
                        {"n", at(2024, 3, 7, 10, 0, 59), at(2024, 3, 7, 10, 1, 0), 1},
                        {"h", at(2024, 3, 7, 23, 59), at(2024, 3, 8, 0, 1), 1},
                        {"d", at(2024, 3, 7, 23, 59), at(2024, 3, 8, 0, 1), 1},
                        {"d", at(1899, 12, 29, 12), at(1899, 12, 30, 12), 1},
                        {"m", at(2024, 1, 31), at(2024, 2, 1), 1},
                        {"yyyy", at(2024, 12, 31), at(2023, 1, 1), -1}};
  for (const Case& c : cases) EXPECT_EQ(DateDiff(c.interval, c.first, c.second), c.expected) << c.interval;
  EXPECT_VB_ERROR(DateDiff("q", 0, 1), kInvalidCall);
}

}  // namespace
}  // namespace vb

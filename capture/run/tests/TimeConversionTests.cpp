/*
 * Checks two conversions: typed times into seconds, through one parameterised test fed by a table,
 * and seconds into a date value counted in days.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vornrun/TimeConversion.h"

namespace vornrun {
namespace {

constexpr const char* kUnreadable = "Time format can not be converted to seconds.  Please correct input and try again.";
constexpr const char* kExtra = " The time input has extra characters.  Please correct and try again.";

struct TimeCase {
  const char* text;
  double seconds;
  const char* message;  // empty when the text converts
};

class TimeSecConvert : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeSecConvert, GivesSecondsOrTheFailureAndItsMessage) {
  const auto& c = GetParam();
  // Both outputs start with wrong values, so a conversion that succeeds has to clear them itself.
  bool error = true;
  std::string message = "left over";
  EXPECT_EQ(Time_Sec_Convert(c.text, error, message), c.seconds);
  EXPECT_EQ(error, *c.message != '\0');
  EXPECT_EQ(message, c.message);
}

// One colon separates minutes and seconds, two separate hours, minutes and seconds, and an empty
// part counts as zero: "5:" is 5 * 60 = 300, "5::" is 5 * 3600 = 18000. Failures give 0 seconds;
// among them are a part of three digits, a fourth part and a number too large for a double.
INSTANTIATE_TEST_SUITE_P(Texts, TimeSecConvert,
                         ::testing::Values(TimeCase{"90", 90, ""}, TimeCase{"1:30", 90, ""}, TimeCase{":30", 30, ""},
                                           TimeCase{"5:", 300, ""}, TimeCase{"5::", 18000, ""},
                                           TimeCase{"5::30", 18030, ""}, TimeCase{"1:2:", 3720, ""},
                                           TimeCase{"01:02:03", 3723, ""}, TimeCase{"00:01:30", 90, ""},
                                           TimeCase{"-5", -5, ""}, TimeCase{"", 0, kUnreadable},
                                           TimeCase{"abc", 0, kUnreadable}, TimeCase{"100:00", 0, kUnreadable},
                                           TimeCase{"1:234", 0, kUnreadable}, TimeCase{"1:2:3:4", 0, kUnreadable},
                                           TimeCase{"5::x", 0, kExtra}, TimeCase{"2.5", 2.5, ""},
                                           TimeCase{"1E312", 0, kUnreadable}));

TEST(SecondsToTime, CarriesARoundedSixtyAndPassesMidnight) {
  const double oneHourOneMinuteOneSecond = (3600 + 60 + 1) / 86400.0;
  EXPECT_NEAR(SecondsToTime(3661), oneHourOneMinuteOneSecond, 1e-9);
  EXPECT_NEAR(SecondsToTime(90000), 1 + 1 / 24.0, 1e-9) << "01:00:00 of the following day";
  // 59.6 rounds to 60 seconds, which must carry into one full minute.
  EXPECT_NEAR(SecondsToTime(59.6), 60 / 86400.0, 1e-9);
}

}  // namespace
}  // namespace vornrun

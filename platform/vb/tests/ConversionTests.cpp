/*
 * Checks conversions between numbers and text, mostly through tables of input and expected result.
 * The cases sit at the edges: ties in rounding, the limits of 16 and 32 bits, unfinished numbers
 * and the switch to exponent form. Val, IsNumeric and CStr are run through inEachLocale as well,
 * since their results must not change with the locale's decimal mark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ErrorsCheck.h"
#include "Locales.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace vb {
namespace {

using testing::inEachLocale;

TEST(CIntTest, RoundsTiesToEven) {
  struct Case {
    double value;
    int expected;
  };
  // The values beside 2.5 show that just an exact tie goes to the even side. -32768.5 is a tie
  // that lands on -32768 and so still fits 16 bits.
  const Case cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},         {-0.5, 0},          {-1.5, -2},
                        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}, {32766.5, 32766}};
  for (const Case& c : cases) {
    EXPECT_EQ(CInt(c.value), c.expected) << c.value;
    EXPECT_EQ(CLng(c.value), c.expected) << c.value;
  }
}

TEST(CIntTest, OverflowsAt16And32Bits) {
  EXPECT_EQ(CInt(32767), 32767);
  EXPECT_EQ(CInt(-32768), -32768);
  EXPECT_VB_ERROR(CInt(32768), kOverflow);
  // The range is tested after rounding: this tie goes to 32768, one too many, although the value
  // itself is below that.
  EXPECT_VB_ERROR(CInt(32767.5), kOverflow);
  EXPECT_VB_ERROR(CInt(-32769), kOverflow);
  // NaN compares false with both limits and must not reach the cast.
  EXPECT_VB_ERROR(CInt(NAN), kOverflow);
  EXPECT_EQ(CLng(32768), 32768);
  EXPECT_EQ(CLng(2147483647.0), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negative would have a
  // wider type.
  EXPECT_EQ(CLng(-2147483648.0), -2147483647 - 1);
  EXPECT_VB_ERROR(CLng(2147483648.0), kOverflow);
  EXPECT_VB_ERROR(CLng(2147483647.5), kOverflow);
  EXPECT_VB_ERROR(CLng(-2147483649.0), kOverflow);
  EXPECT_VB_ERROR(CLng(INFINITY), kOverflow);
}

TEST(RoundTest, DecimalsWithTiesToEven) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // 0.125 and 0.375 are exact in binary and thus true ties, going to 0.12 and 0.38. In 1.23456 a
  // digit follows the 5, so it is no tie and goes up. 99.95 carries through all its nines to 100,
  // and 0.04 loses its one digit and becomes 0.
  const Case cases[] = {{2.5, 0, 2},
                        {3.5, 0, 4},
                        {-2.5, 0, -2},
                        {0.125, 2, 0.12},
                        {0.375, 2, 0.38},
                        {284.567, 2, 284.57},
                        {1.23456, 3, 1.235},
                        {99.95, 1, 100},
                        {0.04, 1, 0},
                        {12345.6789, 0, 12346},
                        {7, 2, 7}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Round(c.value, c.decimals), c.expected) << c.value << ", " << c.decimals;
  EXPECT_VB_ERROR(Round(1.5, -1), kInvalidCall);
}

TEST(RoundTest, WholeNumbersComeBackExactlyAndNonNumbersOverflow) {
  const double largest = std::numeric_limits<double>::max();
  // Most of these have more than fifteen significant digits, so a trip through decimal digits
  // would change them; Round must return them as they came.
  for (double whole : {largest, -largest, 1e308, 123456789012345678.0, 9007199254740993.0, 4503599627370497.0, -0.0}) {
    for (int decimals : {0, 2, 30}) {
      const double rounded = Round(whole, decimals);
      EXPECT_EQ(rounded, whole) << whole << ", " << decimals;
      // -0.0 equals 0.0 under ==, so the sign needs its own check.
      EXPECT_EQ(std::signbit(rounded), std::signbit(whole)) << whole;
    }
  }
  // The smallest double is not whole and does go through the digits. With 400 decimals all fifteen
  // are kept, and they read back as the same value.
  EXPECT_EQ(Round(std::numeric_limits<double>::denorm_min(), 400), std::numeric_limits<double>::denorm_min());
  // Infinity equals its own truncation, so without the finite test in Round it would be returned
  // as a whole number.
  for (double notANumber : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_VB_ERROR(Round(notANumber), kOverflow);
}

TEST(IntFixTest, IntRoundsDownFixTowardsZero) {
  struct Case {
    double value, intPart, fixPart;
  };
  // The two differ for negative fractions: -0.1 goes down to -1 with Int and to 0 with Fix.
  const Case cases[] = {{-2.5, -3, -2}, {2.5, 2, 2}, {-0.1, -1, 0}, {7, 7, 7}, {-7, -7, -7}, {1e10 + 0.5, 1e10, 1e10}};
  for (const Case& c : cases) {
    EXPECT_EQ(Int(c.value), c.intPart) << c.value;
    EXPECT_EQ(Fix(c.value), c.fixPart) << c.value;
  }
}

TEST(ValTest, ReadsTheLeadingNumberIgnoringBlanks) {
  struct Case {
    const char* text;
    double expected;
  };
  // Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2 and
  // "1e+" gives 1. Blanks are skipped wherever they stand, so "- 8" is -8. Too small a value, as
  // in "1e-400", counts as 0.
  const Case cases[] = {{"  1 2.5x", 12.5}, {"", 0},     {"abc", 0},    {"12abc", 12},  {"-3.25", -3.25},
                        {"+4", 4},          {".5", 0.5}, {"-.5", -0.5}, {"1e3", 1000},  {"2D2", 200},
                        {"1e", 1},          {"1e+", 1},  {"3.", 3},     {"1.2.3", 1.2}, {"\t7\n", 7},
                        {"-", 0},           {"- 8", -8}, {"1,5", 1},    {"1e-400", 0}};
  // The comma must end the number in every locale, so "1,5" stays 1.
  inEachLocale([&] {
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.expected) << '"' << c.text << '"';
  });
  EXPECT_VB_ERROR(Val("1e400"), kOverflow);
}

TEST(IsNumericTest, SignsPointsAndExponents) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Stricter than Val: the whole text must be a number, and blanks may stand at the ends but not
  // inside, so "1 2" fails. "inf" and "nan" fail for lack of digits, although std::from_chars
  // would take them.
  const Case cases[] = {{"12", true},     {" 12 ", true}, {"-1.5", true}, {"+.5", true},  {"1e3", true},
                        {"1.5E-2", true}, {"", false},    {" ", false},   {"abc", false}, {"12abc", false},
                        {"1 2", false},   {".", false},   {"1e", false},  {"-", false},   {"1,5", false},
                        {"inf", false},   {"nan", false}, {"0x10", false}};
  inEachLocale([&] {
    for (const Case& c : cases) EXPECT_EQ(IsNumeric(c.text), c.expected) << '"' << c.text << '"';
  });
}

TEST(CBoolTest, TextOfTruthOrNumbers) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Case and outer blanks do not matter, and any number other than zero is true.
  const Case cases[] = {{"True", true}, {"true", true}, {" FALSE ", false}, {"False", false},
                        {"-1", true},   {"0", false},   {"0.0", false},     {"2.5", true}};
  for (const Case& c : cases) EXPECT_EQ(CBool(c.text), c.expected) << c.text;
  EXPECT_VB_ERROR(CBool("yes"), kTypeMismatch);
  // Empty text is an error here, while Val reads it as 0.
  EXPECT_VB_ERROR(CBool(""), kTypeMismatch);
  EXPECT_VB_ERROR(CDbl("1x"), kTypeMismatch);
  EXPECT_DOUBLE_EQ(CDbl(" -2.5e1 "), -25);
}

TEST(CStrTest, FifteenDigitsAndBooleans) {
  struct Case {
    double value;
    const char* expected;
  };
  // 0.1 + 0.2 is slightly above 0.3 and shows as "0.3" once cut to fifteen digits. 123456789012345
  // has just fifteen digits before the point and stays plain, while 1e15 has sixteen and takes an
  // exponent. At the small end the change comes between 0.0001 and 0.00001. Exponents have at
  // least two digits, as in "1E-05".
  const Case cases[] = {{0.7, "0.7"},
                        {0.1 + 0.2, "0.3"},
                        {0, "0"},
                        {-0.0, "0"},
                        {1, "1"},
                        {-2.5, "-2.5"},
                        {284.567, "284.567"},
                        {1.0 / 3, "0.333333333333333"},
                        {123456789012345, "123456789012345"},
                        {1e15, "1E+15"},
                        {1234567890123456789.0, "1.23456789012346E+18"},
                        {0.0001, "0.0001"},
                        {0.00001, "1E-05"},
                        {-1.5e-10, "-1.5E-10"},
                        {1e100, "1E+100"},
                        {100, "100"}};
  inEachLocale([&] {
    for (const Case& c : cases) EXPECT_EQ(CStr(c.value), c.expected) << c.expected;
    EXPECT_EQ(CStr(true), "True");
    EXPECT_EQ(CStr(false), "False");
  });
}

}  // namespace
}  // namespace vb

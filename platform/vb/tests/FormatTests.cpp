/*
 * Checks Format on numbers and FormatDate on dates against tables of pattern and expected text.
 * The tables run under both the C and the de_DE locale with the same expectations, so output that
 * took its decimal point from the process locale would fail.
 */
#include <gtest/gtest.h>

#include "ErrorsCheck.h"
#include "Locales.h"
#include "com/Date.h"
#include "vb/Errors.h"
#include "vb/Format.h"

namespace vb {
namespace {

using testing::inEachLocale;

struct FormatCase {
  double value;
  const char* pattern;
  const char* expected;
};

// "#" shows a digit only where there is one, "0" pads, and the decimal point stays even with
// nothing after it: 284 with "###.##" gives "284." and 0 gives ".". Digits beyond the pattern's
// whole part are kept. Halves round away from zero, -0.125 to "-0.13". 1.005 must give "1.01"
// although its double lies just below, so rounding has to work on the decimal digits.
const FormatCase kNumberCases[] = {
    {284, "###.##", "284."},
    {0.5, "###.##", ".5"},
    {284.567, "###.##", "284.57"},
    {0, "###.##", "."},
    {-3.1, "###.##", "-3.1"},
    {285, "#######.###", "285."},
    {284.1234, "#######.###", "284.123"},
    {1234567.0005, "#######.###", "1234567.001"},
    {123456789.5, "#######.###", "123456789.5"},
    {1234.5, "####.##", "1234.5"},
    {12345.678, "####.##", "12345.68"},
    {0.004, "####.##", "."},
    {1234.56, "#,##0.#", "1,234.6"},
    {1234567, "#,##0.#", "1,234,567."},
    {0.04, "#,##0.#", "0."},
    {-1234.56, "#,##0.#", "-1,234.6"},
    {3.25, "####0.#", "3.3"},
    {0, "####0.#", "0."},
    {12.34, "####0.#", "12.3"},
    {1234.56, "#,###.#", "1,234.6"},
    {999.96, "#,###.#", "1,000."},
    {123, "#,###.#", "123."},
    {0.5, "#,###.#", ".5"},
    {1.5, "0.00", "1.50"},
    {0, "0.00", "0.00"},
    {-0.125, "0.00", "-0.13"},
    {1.005, "0.00", "1.01"},
    {0.001, "0.00", "0.00"},
    {0.25, "#.#", ".3"},
    {2.25, "#.#", "2.3"},
    {0, "#.#", "."},
    {7, "000", "007"},
    {7.5, "000", "008"},
    {1234, "000", "1234"},
    {0, "000", "000"},
    {7, "00", "07"},
    {2.5, "00", "03"},
    {0.5, "#.0", ".5"},
    {3, "#.0", "3.0"},
    {0, "#.0", ".0"},
    {0.5, "#.00", ".50"},
    {12.345, "#.00", "12.35"},
    {1.25, "0.0 eV", "1.3 eV"},
    {0.7, "", "0.7"},
    {0.1 + 0.2, "General Number", "0.3"},
};

TEST(FormatTest, DigitPatternsInEachLocale) {
  inEachLocale([] {
    for (const FormatCase& c : kNumberCases)
      EXPECT_EQ(Format(c.value, c.pattern), c.expected) << c.value << " with \"" << c.pattern << '"';
  });
}

TEST(FormatTest, TimePatterns) {
  DATE afternoon = com::makeDate({1899, 12, 30, 13, 5, 9});
  DATE morning = com::makeDate({2024, 3, 7, 9, 4, 0});
  struct Case {
    DATE date;
    const char* pattern;
    const char* expected;
  };
  // "mm" means minutes next to hours or seconds and the month elsewhere. The afternoon value lies
  // in December, so "05" from "mm:ss" can only be its minutes.
  const Case cases[] = {{afternoon, "hh:mm:ss", "13:05:09"},
                        {0.5, "hh:mm:ss", "12:00:00"},
                        {0, "hh:mm:ss", "00:00:00"},
                        {morning, "hh:mm:ss", "09:04:00"},
                        {morning, "h:mm", "9:04"},
                        {morning, "h:nn:ss", "9:04:00"},
                        {morning, "yyyy-mm-dd hh:nn", "2024-03-07 09:04"},
                        {morning, "m/d/yy", "3/7/24"},
                        {morning, "dd.mm.yyyy", "07.03.2024"},
                        {afternoon, "mm:ss", "05:09"}};
  inEachLocale([&] {
    for (const Case& c : cases) EXPECT_EQ(FormatDate(c.date, c.pattern), c.expected) << c.pattern;
  });
  // The range check applies even when the pattern asks for the time alone; 3e6 is past 2958465,
  // the last day.
  EXPECT_VB_ERROR(FormatDate(3e6, "hh:mm:ss"), kOverflow);
}

}  // namespace
}  // namespace vb

/*
 * Checks the number readers and FormatG against tables of inputs. The readers give nullopt unless
 * the whole text is a number, blanks at either end aside, so "1.5x" does not read as 1.5. The last
 * test repeats one write and one read under a decimal-comma locale to show that neither follows
 * it.
 */
#include "spectrelcore/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace spectrel;

TEST(ReadDecimal, AcceptsDecimalNumbersOnly) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"1.5", 1.5},          {"  -2.25\t", -2.25},   {"+3", 3.0},           {"1e-3", 0.001},
      {".5", 0.5},           {"70", 70.0},           {"", std::nullopt},    {"abc", std::nullopt},
      {"1,5", std::nullopt}, {"1.5x", std::nullopt}, {"+-1", std::nullopt}, {"- 1", std::nullopt},
      {"inf", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.expected) << '"' << c.text << '"';
}

// The range ends at 2147483647; one more must give nullopt rather than a wrapped value.
TEST(ReadInteger, AcceptsThirtyTwoBitIntegersOnly) {
  const struct {
    const char* text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"2", 2},
      {" -7 ", -7},
      {"+1", 1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
      {"two", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.expected) << '"' << c.text << '"';
}

// Rounding to six digits hides the last bits of a product such as 0.078 * 100.0, and 1234567
// becomes 1.23457e+06.
TEST(FormatG, SixSignificantDigitsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1486.6, "1486.6"}, {70.0, "70"},       {7.8, "7.8"},     {0.078 * 100.0, "7.8"},
      {0.0, "0"},         {-2.5, "-2.5"},     {1e6, "1e+06"},   {1234567.0, "1.23457e+06"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {21.22, "21.22"}, {123456.0, "123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatG(c.value), c.expected) << c.value;
}

TEST(NumberText, IgnoresTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string formatted = FormatG(1253.6);
  const std::optional<double> read = ReadDecimal("1253.6");
  // Restored before the checks, so the comma locale does not outlast the two calls under test.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(formatted, "1253.6");
  EXPECT_EQ(read, 1253.6);
}

}  // namespace

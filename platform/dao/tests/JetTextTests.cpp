/*
 * Checks the text comparison, the wildcard matching and the date parsing that stand in for Jet's
 * own rules. Comparisons look only at the sign of the result, except where two texts count as
 * equal. Patterns and dates run as value-parameterised tests: a table of cases is handed one by
 * one to a single test body, so a new case is one more entry in the table. Dates that cannot exist
 * have a test of their own, because there the parser must report failure instead of a day count.
 */
#include <gtest/gtest.h>

#include "JetLexer.h"
#include "JetText.h"

namespace dao {
namespace {

TEST(JetText, ComparesWithoutRegardToCase) {
  EXPECT_EQ(jettext::compare("Steel", "STEEL"), 0);
  EXPECT_EQ(jettext::compare("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);  // été / ÉTÉ
  EXPECT_LT(jettext::compare("apple", "Banana"), 0);
  EXPECT_GT(jettext::compare("b", "A"), 0);
  EXPECT_LT(jettext::compare("run", "run1"), 0);
  // After a start of the same bytes
  EXPECT_EQ(jettext::compare("saved \xC3\xA9t\xC3\xA9", "saved \xC3\x89T\xC3\x89"), 0);
  EXPECT_GT(jettext::compare("saved \xC3\xA9", "saved \xC3\xA8"), 0);  // é / è
  // Digits compare as characters: after the shared "saved 1" against "2" decides, so 12 comes
  // before 2, which a numeric comparison would reverse.
  EXPECT_LT(jettext::compare("saved 12", "SAVED 2"), 0);
  // A lone 0x80 is not valid UTF-8, yet it must still count as something after "saved 1" rather
  // than be dropped.
  EXPECT_GT(jettext::compare("saved 1\x80", "saved 1"), 0);
}

struct LikeCase {
  const char* text;
  const char* pattern;
  bool matches;
};

class JetLike : public ::testing::TestWithParam<LikeCase> {};

TEST_P(JetLike, MatchesJetWildcards) {
  const LikeCase& c = GetParam();
  EXPECT_EQ(jettext::like(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
}

// The SQL wildcards % and _ stand for themselves here, and a [ without its ] is plain text. In
// "aab" LIKE "*a?b" a * that settles for the first possible a reaches the end too early or fails,
// so the matcher has to try further starts.
INSTANTIATE_TEST_SUITE_P(
    Patterns, JetLike,
    ::testing::Values(LikeCase{"Au 4f7", "au*", true}, LikeCase{"Au 4f7", "*4f?", true},
                      LikeCase{"Au 4f7", "*4f", false}, LikeCase{"C1s", "C#s", true}, LikeCase{"Cxs", "C#s", false},
                      LikeCase{"b", "[a-c]", true}, LikeCase{"d", "[!a-c]", true}, LikeCase{"a", "[!a-c]", false},
                      LikeCase{"50%", "50%", true}, LikeCase{"5_0", "5_0", true}, LikeCase{"a*b", "a[*]b", true},
                      LikeCase{"", "*", true}, LikeCase{"abc", "", false}, LikeCase{"ABC", "abc", true},
                      LikeCase{"a]b", "a[]]b", true}, LikeCase{"a[b", "a[b", true}, LikeCase{"xaxb", "*a*b", true},
                      LikeCase{"aab", "*a?b", true}, LikeCase{"abab", "*ab", true}, LikeCase{"abac", "*ab", false},
                      LikeCase{"q1z", "*#*", true}, LikeCase{"qz", "*#*", false}, LikeCase{"ÄBC", "äb?", true},
                      LikeCase{"mississippi", "*sip*i", true}, LikeCase{"mississippi", "m*issip*x", false},
                      LikeCase{"XQX", "*qx", true}, LikeCase{"éQx", "?*q?", true}));

struct DateCase {
  const char* text;
  double day;
};

class JetDateLiteral : public ::testing::TestWithParam<DateCase> {};

TEST_P(JetDateLiteral, GivesTheDayCount) {
  // Starts at -1 so that the expected 0 for 12/30/1899 has to come from the parser.
  double day = -1;
  ASSERT_TRUE(parseJetDate(GetParam().text, day)) << GetParam().text;
  EXPECT_DOUBLE_EQ(day, GetParam().day);
}

// Day 0 is 12/30/1899 and the time is a fraction, so 6 PM adds 18/24 = 0.75. Before day 0 the
// fraction counts away from zero: 12/29/1899 06:00 is -(1 + 0.25) = -1.25, not -0.75.
INSTANTIATE_TEST_SUITE_P(Formats, JetDateLiteral,
                         ::testing::Values(DateCase{"12/30/1899", 0}, DateCase{"1/1/2000", 36526},
                                           DateCase{"2000-01-01", 36526}, DateCase{"1/1/00", 36526},
                                           DateCase{"1/1/2000 6:00 PM", 36526.75}, DateCase{"12:00:00", 0.5},
                                           DateCase{"12/29/1899 06:00", -1.25}));

TEST(JetDateLiteral, RefusesImpossibleDates) {
  double day = 0;
  EXPECT_FALSE(parseJetDate("2/30/2001", day));
  EXPECT_FALSE(parseJetDate("13/1/2001", day));
  EXPECT_FALSE(parseJetDate("1/1/2001 25:00", day));
}

}  // namespace
}  // namespace dao

/*
 * Checks the string functions, whose positions count from 1 and whose lengths may run past the end
 * of the text. A negative length or a start below 1 is an error, not an empty result.
 */
#include <gtest/gtest.h>

#include "ErrorsCheck.h"
#include "vb/Errors.h"
#include "vb/Strings.h"

namespace vb {
namespace {

using Parts = std::vector<std::string>;

TEST(StringsTest, TrimTakesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(LTrim("  a "), "a ");
  EXPECT_EQ(RTrim("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
}

TEST(StringsTest, LeftRightMidCountFromOne) {
  EXPECT_EQ(Left("Spectrum", 4), "Spec");
  EXPECT_EQ(Left("ab", 5), "ab");
  EXPECT_EQ(Right("Spectrum", 3), "rum");
  EXPECT_EQ(Right("ab", 5), "ab");
  EXPECT_EQ(Right("ab", 0), "");
  EXPECT_EQ(Mid("Spectrum", 5), "trum");
  EXPECT_EQ(Mid("Spectrum", 2, 3), "pec");
  // Position 9 is just past the eight characters, which gives an empty text and no error.
  EXPECT_EQ(Mid("Spectrum", 9), "");
  EXPECT_EQ(Mid("Spectrum", 7, 10), "um");
  EXPECT_VB_ERROR(Left("a", -1), kInvalidCall);
  EXPECT_VB_ERROR(Right("a", -1), kInvalidCall);
  EXPECT_VB_ERROR(Mid("a", 0), kInvalidCall);
  EXPECT_VB_ERROR(Mid("a", 1, -1), kInvalidCall);
}

TEST(StringsTest, InStrFindsFromAStart) {
  EXPECT_EQ(InStr("R12C3", "C"), 4);
  EXPECT_EQ(InStr("abcabc", "bc"), 2);
  // The result counts from the beginning of the text, not from the start position. 0 means not
  // found.
  EXPECT_EQ(InStr(3, "abcabc", "bc"), 5);
  EXPECT_EQ(InStr("abc", "x"), 0);
  EXPECT_EQ(InStr("abc", "B"), 0);
  // An empty search text is found at the start position itself, unless that lies beyond the text,
  // as 5 does in "abc".
  EXPECT_EQ(InStr(2, "abc", ""), 2);
  EXPECT_EQ(InStr(5, "abc", ""), 0);
  EXPECT_EQ(InStr(9, "abc", "a"), 0);
  EXPECT_VB_ERROR(InStr(0, "abc", "a"), kInvalidCall);
}

TEST(StringsTest, CaseOfAsciiLetters) {
  EXPECT_EQ(UCase("Vorn 1.5 eV"), "VORN 1.5 EV");
  EXPECT_EQ(LCase("Vorn 1.5 eV"), "vorn 1.5 ev");
}

TEST(StringsTest, SplitKeepsEmptyParts) {
  EXPECT_EQ(Split("a,,b", ","), (Parts{"a", "", "b"}));
  EXPECT_EQ(Split("one two"), (Parts{"one", "two"}));
  EXPECT_EQ(Split("a, b, c", ", "), (Parts{"a", "b", "c"}));
  // One separator makes two parts, even if both are empty; an empty text makes none. An empty
  // separator leaves the text whole.
  EXPECT_EQ(Split(",", ","), (Parts{"", ""}));
  EXPECT_EQ(Split("", ","), Parts{});
  EXPECT_EQ(Split("abc", ""), Parts{"abc"});
}

}  // namespace
}  // namespace vb

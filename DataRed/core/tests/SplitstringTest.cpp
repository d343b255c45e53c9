/*
 * Pins down how text is cut into pieces at a set of delimiter characters, including leading,
 * repeated and trailing ones.
 */
#include "spectrelcore/Splitstring.h"

#include <gtest/gtest.h>

namespace {

using spectrel::SplitString;
using spectrel::StringVector;

TEST(SplitString, PiecesBetweenDelimiters) {
  // Empty pieces vanish, but a delimiter ending the text becomes a piece itself: "a;;b;" gives a,
  // b and ";". Blanks are kept.
  const struct {
    const char* text;
    const char* delimiters;
    StringVector expected;
  } cases[] = {
      {"a;;b;", ";", {"a", "b", ";"}},
      {";a", ";", {"a"}},
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;b", ";", {"a", "b"}},
      {";;", ";", {";"}},
      {"Satellites=", "=", {"Satellites", "="}},
      {"key= value =x", "=", {"key", " value ", "x"}},
      {" { a, 1.5, 10 } ", ",", {" { a", " 1.5", " 10 } "}},
      {"a,b;c", ",;", {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitString(c.text, c.delimiters), c.expected) << '"' << c.text << '"';
}

}  // namespace

/*
 * Checks that writeItems and writeItemLine produce the expected text and that readItems turns it
 * back into equal items. Texts are quoted, flags stand between "#" signs and numbers are bare,
 * which is how the reader tells them apart. Reading accepts looser spacing and line ends than
 * writing produces.
 */
#include <gtest/gtest.h>

#include "ErrorsCheck.h"
#include "vb/Errors.h"
#include "vb/WriteItems.h"

namespace vb {
namespace {

struct WriteCase {
  // Becomes part of the test's name, so it must be unique and hold only characters that GoogleTest
  // allows there.
  std::string name;
  std::vector<WriteItem> items;
  std::string text;
};

class WriteItemsTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteItemsTest, WritesAndReadsBack) {
  EXPECT_EQ(writeItems(GetParam().items), GetParam().text);
  EXPECT_EQ(readItems(GetParam().text), GetParam().items);
}

// writeItems ends each item with its own CR LF. Inside a text a quote is doubled, while commas and
// line ends stand as they are, so the reader must not split before the closing quote. 2147483648
// is one more than a 32-bit signed integer holds.
INSTANTIATE_TEST_SUITE_P(Files, WriteItemsTest,
                         ::testing::Values(WriteCase{"Recovery",
                                                     {std::string("C:\\data\\p.mdb"), 17.0, 3.0, 5.0, -1.0, 0.0},
                                                     "\"C:\\data\\p.mdb\"\r\n17\r\n3\r\n5\r\n-1\r\n0\r\n"},
                                           WriteCase{"EmptyText", {std::string()}, "\"\"\r\n"},
                                           WriteCase{
                                               "QuoteDoubled", {std::string("say \"hi\"")}, "\"say \"\"hi\"\"\"\r\n"},
                                           WriteCase{"Flags", {true, false}, "#TRUE#\r\n#FALSE#\r\n"},
                                           WriteCase{"Fractions", {2.5, -0.125}, "2.5\r\n-0.125\r\n"},
                                           WriteCase{"BeyondLong", {2147483648.0}, "2147483648\r\n"},
                                           WriteCase{"SeparatorsInText", {std::string("a,b\r\nc")}, "\"a,b\r\nc\"\r\n"},
                                           WriteCase{"Nothing", {}, ""}),
                         [](const auto& info) { return info.param.name; });

TEST(WriteItemLine, PutsTheItemsOfOneStatementOnOneLine) {
  const std::vector<WriteItem> items{std::string("[Company Name]"), std::string("a, \"b\""), 2.5, true};
  // Commas separate the items here and one line end closes the statement, so an empty list still
  // writes a line end, where writeItems gives an empty text.
  EXPECT_EQ(writeItemLine(items), "\"[Company Name]\",\"a, \"\"b\"\"\",2.5,#TRUE#\r\n");
  EXPECT_EQ(readItems(writeItemLine(items)), items);
  EXPECT_EQ(writeItemLine({}), "\r\n");
}

TEST(ReadItems, TakesCommasBlanksAndBareLineFeeds) {
  const std::vector<WriteItem> expected{std::string("x"), 1.0, true, 2.0};
  // Blanks around an item and an empty line add no items, unlike the empty place between two
  // commas, which is refused below.
  EXPECT_EQ(readItems("\"x\", 1 ,#TRUE#\n\n2"), expected);
}

TEST(ReadItems, RefusesBrokenItems) {
  // The closing quote is still awaited when the input ends, hence a different error from the
  // malformed items below.
  EXPECT_VB_ERROR(readItems("\"open"), kInputPastEnd);
  EXPECT_VB_ERROR(readItems("12abc"), kTypeMismatch);
  EXPECT_VB_ERROR(readItems("1,,2"), kTypeMismatch);
  EXPECT_VB_ERROR(readItems("#MAYBE#"), kTypeMismatch);
}

}  // namespace
}  // namespace vb

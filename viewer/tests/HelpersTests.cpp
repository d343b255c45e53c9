/*
 * Checks the viewer's free helper functions: rounding and comparing variants, the sixteen-colour
 * palette, a default for empty values, and writing to property lists. The value helpers are called
 * directly with variants of several types, while the list helpers need the viewer fixture and work
 * on the list of a new document.
 */
#include <gtest/gtest.h>

#include "com/Com.h"
#include "viewer/Helpers.h"
#include "ViewerTest.h"

namespace viewer {
namespace {

struct NumberCase {
  com::Variant in;
  double round2;
  double intPlus1;
};

class NumberHelpers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberHelpers, RoundAndNextWhole) {
  EXPECT_DOUBLE_EQ(Round2(GetParam().in).toDouble(), GetParam().round2);
  EXPECT_DOUBLE_EQ(IntPlus1(GetParam().in).toDouble(), GetParam().intPlus1);
}

// Halves go up, not away from zero: 0.125 * 100 = 12.5 gives 0.13, but -12.5 goes to -12 and gives
// -0.12. The next whole number is the floor plus one, so -2.5 gives -3 + 1 = -2 and 7 gives 8.
// Null gives 0 from both, not 1.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberHelpers,
    ::testing::Values(NumberCase{com::Variant(2.344), 2.34, 3}, NumberCase{com::Variant(2.346), 2.35, 3},
                      NumberCase{com::Variant(0.125), 0.13, 1}, NumberCase{com::Variant(-0.125), -0.12, 0},
                      NumberCase{com::Variant(7), 7, 8}, NumberCase{com::Variant(7.999), 8, 8},
                      NumberCase{com::Variant(-2.5), -2.5, -2}, NumberCase{com::Variant::null(), 0, 0},
                      NumberCase{com::Variant("3.14159"), 3.14, 4}));

TEST(Helpers, NonNumbersGiveEmpty) {
  EXPECT_TRUE(Round2(com::Variant("abc")).isEmpty());
  EXPECT_TRUE(IntPlus1(com::Variant("abc")).isEmpty());
}

TEST(Helpers, MaxComparesTextsAsTexts) {
  // Two texts compare character by character, so "9" beats "10".
  EXPECT_EQ(Max(com::Variant("10"), com::Variant("9")).toString(), "9");
  EXPECT_EQ(Max(com::Variant(10), com::Variant(9)).toLong(), 10);
  const com::Variant second(short{3});
  // On a tie the second argument is returned, which its 16-bit type gives away.
  EXPECT_EQ(Max(com::Variant(3), second).type(), VT_I2);
}

TEST(Helpers, Palette) {
  EXPECT_EQ(QBColorName(1), "Blue");
  EXPECT_EQ(QBColorName(15), "Light White");
  // Indexes outside 0 to 15 fall back to Black.
  EXPECT_EQ(QBColorName(16), "Black");
  EXPECT_EQ(QBColorName(-1), "Black");
  EXPECT_EQ(QBColorIndex("Light Magenta"), 13);
  // Names match by exact case, and an unknown name gives 0, the index of Black.
  EXPECT_EQ(QBColorIndex("blue"), 0);
  // Red sits in the lowest byte, blue in the highest of the three.
  EXPECT_EQ(QBColorValue(4), 0x000080);
  EXPECT_EQ(QBColorValue(9), 0xFF0000);
  for (std::int16_t i = 0; i < 16; ++i) EXPECT_EQ(QBColorIndex(QBColorName(i)), i);
}

TEST(Helpers, IfEmpty) {
  EXPECT_EQ(IfEmpty(com::Variant(), "-"), "-");
  EXPECT_EQ(IfEmpty(com::Variant(""), "-"), "-");
  EXPECT_EQ(IfEmpty(com::Variant(12), "-"), "12");
}

class PropertyHelpers : public test::ViewerTest {};

TEST_F(PropertyHelpers, SetPropertyReplacesOrAdds) {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  com::ComPtr<IPropertyList> list;
  COM_CHECK(doc->get_Properties(list.out()));
  // Empty, null and missing names are refused with false.
  EXPECT_FALSE(SetProperty(list.get(), com::Variant(""), com::Variant(1)));
  EXPECT_FALSE(SetProperty(list.get(), com::Variant::null(), com::Variant(1)));
  EXPECT_FALSE(SetProperty(list.get(), com::Variant::missing(), com::Variant(1)));
  EXPECT_TRUE(SetProperty(list.get(), com::Variant("Project"), com::Variant("A")));
  // Names match in any case, so this replaces the first entry and the count stays 1.
  EXPECT_TRUE(SetProperty(list.get(), com::Variant("project"), com::Variant("B")));
  LONG count = 0;
  COM_CHECK(list->get_Count(&count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetPropertyOr(list.get(), "Project", com::Variant("none")).toString(), "B");
  EXPECT_EQ(GetPropertyOr(list.get(), "Missing", com::Variant("none")).toString(), "none");
  EXPECT_TRUE(PutElseAdd(list.get(), "Color", com::Variant(255)));
  EXPECT_TRUE(PutElseAdd(list.get(), "Color", com::Variant(65280)));
  EXPECT_EQ(GetPropertyOr(list.get(), "Color", {}).toLong(), 65280);
}

}  // namespace
}  // namespace viewer

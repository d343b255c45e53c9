/*
 * Checks the byte order of RGB, the marking of system colours and the whole QBColor table, along
 * with the errors for values out of range.
 */
#include <gtest/gtest.h>

#include "ErrorsCheck.h"
#include "vb/Colours.h"
#include "vb/Errors.h"

namespace vb {
namespace {

TEST(ColoursTest, RgbIsBlueGreenRed) {
  EXPECT_EQ(RGB(255, 0, 0), 0x0000FF);
  EXPECT_EQ(RGB(0, 255, 0), 0x00FF00);
  EXPECT_EQ(RGB(0, 0, 255), 0xFF0000);
  // Three different parts show any swap of bytes: red 0x12 ends up lowest.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(RGB(300, 0, 1000), 0xFF00FF);
  EXPECT_FALSE(isSystemColour(RGB(255, 255, 255)));
  EXPECT_VB_ERROR(RGB(-1, 0, 0), kInvalidCall);
}

TEST(ColoursTest, SystemColoursHaveTheTopBit) {
  // The unsigned cast avoids comparing a signed value with a literal that has the top bit set.
  EXPECT_EQ(static_cast<std::uint32_t>(vbButtonFace), 0x8000000Fu);
  EXPECT_EQ(static_cast<std::uint32_t>(vbWindowBackground), 0x80000005u);
  EXPECT_EQ(static_cast<std::uint32_t>(vbInfoBackground), 0x80000018u);
  EXPECT_TRUE(isSystemColour(vbHighlight));
  EXPECT_EQ(systemColourIndex(vbHighlight), 0x0D);
}

TEST(ColoursTest, QBColorTable) {
  const Colour expected[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                             0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(QBColor(i), expected[i]) << i;
  // Ties the table to RGB: entry 12 is full red, 0x0000FF.
  EXPECT_EQ(QBColor(12), RGB(255, 0, 0));
  EXPECT_VB_ERROR(QBColor(16), kInvalidCall);
  EXPECT_VB_ERROR(QBColor(-1), kInvalidCall);
}

}  // namespace
}  // namespace vb

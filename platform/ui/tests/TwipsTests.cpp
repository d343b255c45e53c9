/*
 * Checks the conversions between twips and pixels: 7 / 15 gives 0, 8 / 15 gives 1 and -8 / 15
 * gives -1.
 */
#include <gtest/gtest.h>

#include "ui/Twips.h"

namespace {

TEST(Twips, FifteenToAPixelRoundedToTheNearest) {
  const struct {
    double twips;
    int pixels;
  } cases[] = {{1500, 100}, {750, 50}, {0, 0}, {7, 0}, {8, 1}, {-8, -1}, {-1500, -100}};
  for (const auto& c : cases) EXPECT_EQ(ui::twipsToPixels(c.twips), c.pixels) << c.twips;
  EXPECT_EQ(ui::pixelsToTwips(100), 1500);
}

}  // namespace

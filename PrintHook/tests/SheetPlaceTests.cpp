// Places on the print sheet: twips against fractional sheet coordinates, and device measures.
#include <gtest/gtest.h>

#include "layoutor/SheetPlace.h"

namespace layoutor {
namespace {

// Columns 1000 twips wide and rows 250 high make the expected coordinates plain.
class SheetPlace : public ::testing::Test {
 protected:
  SheetPlace() {
    book.setColWidthUnits(sheet::WidthUnits::Twips);
    for (int col = 1; col <= 256; ++col) book.setColWidthTwips(col, 1000);
    for (int row = 1; row <= 400; ++row) book.setRowHeight(row, 250);
    book.setMaxRow(400);
  }
  sheet::Book book;
};

TEST_F(SheetPlace, PixelToRCPlacesTheBoxAroundItsCentreAndRCToTwipsMeasuresItBack) {
  struct Case {
    int width, height, centre, top;
    sheet::ObjectPosition place;
    TwipsBox twips;
  };
  const Case cases[] = {
      {2000, 500, 5000, 1000, {4, 4, 6, 6}, {4000, 1000, 6000, 1500}},
      {1500, 375, 5000, 1125, {4.25, 4.5, 5.75, 6}, {4250, 1125, 5750, 1500}},
      // A left edge or top above the sheet is clamped to its edge.
      {4000, 500, 1000, -300, {0, 0, 4, 2}, {0, 0, 4000, 500}},
  };
  for (const Case& c : cases) {
    const sheet::ObjectPosition place = PixelToRC(book, c.width, c.height, c.centre, c.top);
    EXPECT_EQ(place, c.place) << c.width << " " << c.centre;
    EXPECT_EQ(RCToTwips(book, place), c.twips);
  }
  EXPECT_EQ(book.colWidthUnits(), sheet::WidthUnits::Twips);
}

TEST_F(SheetPlace, Column256AndRowMaxRowAreNeverReached) {
  EXPECT_NO_THROW(PixelToRC(book, 1000, 250, 254400, 0));  // ends inside column 255
  EXPECT_THROW(PixelToRC(book, 1000, 250, 255500, 0), std::runtime_error);
  EXPECT_THROW(PixelToRC(book, 2000, 250, 254000, 0), std::runtime_error);
  try {
    PixelToRC(book, 1000, 250, 1000, 399 * 250);
    FAIL() << "a box on row MaxRow";
  } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "Invalid locations in PixelToRC"); }
  EXPECT_THROW(PixelToRC(book, 1000, 500, 1000, 398 * 250), std::runtime_error);
}

TEST(DeviceMeasures, ConvertPerAxisMultiplyingBeforeDividing) {
  // 600 × 300 pixels per inch on 210 × 297 mm.
  const CDevCoord printer(4961, 3508, 210, 297, 600, 300);
  EXPECT_EQ(printer.PixelsToTwipsX(7), 17);             // 16.8
  EXPECT_EQ(printer.PixelsToTwipsY(7), 34);             // 33.6
  EXPECT_EQ(printer.HundredthsMmToPixelsX(2500), 591);  // 590.6
  EXPECT_EQ(printer.HundredthsMmToPixelsY(3000), 354);  // 354.3
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
}

}  // namespace
}  // namespace layoutor

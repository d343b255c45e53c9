// Table coordinates converted between units.
#include <gtest/gtest.h>

#include "vornstage/PositionUnits.h"

namespace vornstage {
namespace {

struct XyzCase {
  double value;
  const char* from;
  const char* to;
  double expected;
};

// An inch is 250000 raw steps and 25.4 mm, so 1 MM is 9842.52 steps, rounded to 9843, and 12345
// steps are 1.254 mm, rounded to 1.25. Rounding applies even when both units are the same, and
// unit names match in either case.
TEST(PositionUnits, XyzByTheFixedInchAndRoundedToTheNewUnit) {
  const XyzCase cases[] = {
      {1, "MM", "RAW", 9843},     {9843, "RAW", "MM", 1.00},    {12345, "RAW", "MM", 1.25}, {1, "IN", "MM", 25.4},
      {0.5, "IN", "RAW", 125000}, {25.4, "MM", "IN", 1},        {250000, "RAW", "IN", 1},   {1.005, "MM", "MM", 1.0},
      {1.0005, "IN", "IN", 1.0},  {3.14159, "mm", "in", 0.124},
  };
  for (const XyzCase& c : cases)
    EXPECT_DOUBLE_EQ(convertXYZ(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << " -> " << c.to;
}

TEST(PositionUnits, DecimalsOfTheUnits) {
  EXPECT_EQ(unitDecimals("MM"), 2);
  EXPECT_EQ(unitDecimals("IN"), 3);
  EXPECT_EQ(unitDecimals("RAW"), 0);
  EXPECT_EQ(unitDecimals("DEG"), 1);
  EXPECT_EQ(unitDecimals("TILT"), 0);
  EXPECT_EQ(unitDecimals("TLT3"), 0);
  // A unit that is not known answers -1, which cannot be mistaken for the 0 decimals of RAW or the
  // tilt codes.
  EXPECT_EQ(unitDecimals("FEET"), -1);
}

// The third geometry value is the steps of a full turn: 90 degrees are 90 / 360 * 25000 = 6250
// steps, and 1000 steps are 14.4 degrees.
TEST(PositionUnits, RBetweenDegreesAndStepsByTheResolution) {
  const TiltGeometry tilt{"TLT1", 25000.0 / 120, 25000};
  EXPECT_DOUBLE_EQ(convertR({90, "1"}, 1, "DEG", "RAW", tilt).r, 6250);
  EXPECT_DOUBLE_EQ(convertR({1000, "1"}, 1, "RAW", "DEG", tilt).r, 14.4);
  EXPECT_EQ(convertR({1000, "7"}, 1, "RAW", "DEG", tilt).label, "7") << "the label stays";
  EXPECT_DOUBLE_EQ(convertR({45, "1"}, 1, "DEG", "DEG", tilt).r, 45) << "its own unit changes nothing";
}

TEST(PositionUnits, TiltGoesThroughTheMotorSteps) {
  const TiltGeometry tilt{"TLT1", 300, 36000};
  const RPosition tilted = convertR({10, "1"}, 1, "DEG", "TILT", tilt);
  EXPECT_DOUBLE_EQ(tilted.r, 1000) << "10 motor degrees are 1000 steps at 36000 a revolution";
  // 1000 steps at 300 a degree are 3.33 degrees, added to the 55 of TLT1.
  EXPECT_EQ(tilted.label, "58.3 Deg") << "the tilt angle of those steps";
  for (double degrees : {10.0, 0.0, -27.3, 123.4}) {
    // The tilt position keeps the steps in r and the rounded angle only in the label, so the way
    // back loses no more than the step rounding.
    const RPosition there = convertR({degrees, "2"}, 2, "DEG", "TILT", tilt);
    const RPosition back = convertR(there, 2, "TILT", "DEG", tilt);
    EXPECT_NEAR(back.r, degrees, 360.0 / 36000) << "within one step";
    EXPECT_EQ(back.label, "2") << "the row number";
  }
}

}  // namespace
}  // namespace vornstage

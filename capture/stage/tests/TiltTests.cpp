// Tilt angles and motor steps under the four codes, and the re-mapping between codes.
#include <gtest/gtest.h>

#include "com/ComError.h"
#include "vornstage/Tilt.h"
#include "vornstage/Units.h"

namespace vornstage {
namespace {

// The expected steps are text because TiltToMotor answers text; k is the steps per degree.
struct ToMotor {
  const char* angle;
  const char* code;
  double k;
  const char* steps;
};

// The cases follow (angle - 55) * k for TLT1, (35 - angle) * k for TLT2, (55 - angle) * k for TLT3
// and (angle - 35) * k for TLT4. Thus 65 under TLT1 gives 10 * 300 = 3000. An unknown code or a k
// of 0 answers "0", whereas an angle that is no number throws.
TEST(Tilt, AnglesBecomeMotorStepsByTheCodesFormula) {
  const ToMotor cases[] = {
      {"65", "TLT1", 300, "3000"},
      {"45", "TLT1", 300, "-3000"},
      {"35", "TLT2", 300, "0"},
      {"45", "TLT2", 300, "-3000"},
      {"45", "TLT3", 300, "3000"},
      {"45", "TLT4", 300, "3000"},
      {"56", "TLT1", 208.3333, "208.3333"},
      {"65", "TLT5", 300, "0"},
      {"65", "", 300, "0"},
      {"65", "TLT1", 0, "0"},
  };
  for (const ToMotor& c : cases) EXPECT_EQ(TiltToMotor(c.angle, c.code, c.k), c.steps) << c.angle << " " << c.code;
  EXPECT_THROW(TiltToMotor("sixty", "TLT1", 300), com::ComError);
}

// The inverse formulas: TLT1 gives 55 + 1000 / 300 = 58.33, and TLT2 gives 35 + 9000 / 300 = 65.
// An unknown code answers 0.
TEST(Tilt, MotorStepsBecomeAnglesRoundedToOneDecimal) {
  EXPECT_DOUBLE_EQ(MotorToTilt(3000, "TLT3", 300), 45);
  EXPECT_DOUBLE_EQ(MotorToTilt(1000, "TLT1", 300), 58.3);
  EXPECT_DOUBLE_EQ(MotorToTilt(-9000, "TLT2", 300), 65);
  EXPECT_DOUBLE_EQ(MotorToTilt(15, "TLT4", 300), 35.0) << "35.05 rounds to even";
  EXPECT_DOUBLE_EQ(MotorToTilt(3000, "TLT9", 300), 0);
  EXPECT_DOUBLE_EQ(MotorToTilt(3000, "TLT1", 0), 0) << "no steps per degree answers 0, not a division by zero";
}

// For 6K4 the resolution is divided by 120, so 36000 gives 300. HPIB answers a figure of four
// decimals, which differs from the unrounded 25000 / 120 in this comparison.
TEST(Tilt, OneStepsPerDegreeServesEveryInterface) {
  EXPECT_DOUBLE_EQ(tiltStepsPerDegree("HPIB", 25000), 208.3333);
  EXPECT_DOUBLE_EQ(tiltStepsPerDegree("6K4", 36000), 300);
  EXPECT_DOUBLE_EQ(tiltStepsPerDegree("6K4", 25000), 25000.0 / 120);
  EXPECT_DOUBLE_EQ(tiltStepsPerDegree("6k4", 36000), 0) << "the interface is compared letter for letter";
  EXPECT_DOUBLE_EQ(tiltStepsPerDegree("None", 36000), 0);
}

TEST(Tilt, RemappingKeepsEveryAngleUnderEveryPairOfCodes) {
  const char* codes[] = {"TLT1", "TLT2", "TLT3", "TLT4"};
  for (double k : {300.0, 208.3333, 25000.0 / 120})
    for (double steps : {3000.0, -1234.0, 0.0})
      for (const char* from : codes)
        for (const char* to : codes) {
          // The angle before the re-mapping is the reference; both sides pass through MotorToTilt
          // and so carry the same rounding to one decimal.
          const double angle = MotorToTilt(steps, from, k);
          EXPECT_DOUBLE_EQ(MotorToTilt(remapTiltSteps(steps, from, to, k), to, k), angle)
              << steps << " " << from << " -> " << to << " at " << k;
        }
}

// 3000 steps under TLT1 are 65 degrees, which TLT2 writes as (35 - 65) * 300 = -9000. The d of
// 6000 is the 20 degrees between the base angles 55 and 35.
TEST(Tilt, RemappingByTheTable) {
  EXPECT_DOUBLE_EQ(remapTiltSteps(3000, "TLT1", "TLT2", 300), -9000) << "-(d + v) with d = 20 k";
  EXPECT_DOUBLE_EQ(remapTiltSteps(3000, "TLT1", "TLT3", 300), -3000);
  EXPECT_DOUBLE_EQ(remapTiltSteps(3000, "TLT3", "TLT4", 300), 3000);
  EXPECT_DOUBLE_EQ(remapTiltSteps(3000, "", "TLT2", 300), 3000) << "an unknown code leaves the steps";
  EXPECT_DOUBLE_EQ(remapTiltSteps(3000, "TLT1", "X", 300), 3000);
}

// Lookups go by the item's name or by the code, and a code of the other axis group finds nothing,
// as TILT among the xyz units. Tilt counts in the raw system, so its own flag is what marks it.
TEST(Units, ItemsAndCodesGiveSystemAndDecimals) {
  ASSERT_TRUE(xyzUnitOfItem("inch"));
  EXPECT_STREQ(xyzUnitOfItem("inch")->code, "IN");
  EXPECT_EQ(xyzUnitOfItem("inch")->system, MMS_IN);
  EXPECT_EQ(xyzUnitOfCode("mm")->decimals, 2);
  EXPECT_EQ(xyzUnitOfCode("RAW")->decimals, 0);
  EXPECT_EQ(rUnitOfCode("DEG")->decimals, 1);
  EXPECT_EQ(rUnitOfItem("tilt")->system, MMS_RAW);
  EXPECT_TRUE(rUnitOfItem("tilt")->tilt);
  EXPECT_FALSE(xyzUnitOfCode("TILT"));
}

}  // namespace
}  // namespace vornstage

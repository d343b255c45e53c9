/*
 * Checks the motion profile of one axis against values worked out by hand. Each test sets a
 * resting position, starts moves at given times in ms, and then asks for the state at chosen
 * times. Speeds are in steps per second and may be negative.
 */
#include <gtest/gtest.h>

#include "AxisMotion.h"

namespace motion {
namespace {

// 25000 steps at 2.5 rev/s and 1000 rev/s² with 25000 steps a revolution.
constexpr double kSpeed = 2.5 * 25000, kAccel = 1000.0 * 25000;

// The ramp takes 62500 / 25000000 s = 2.5 ms and covers 78.125 steps. The remaining 24843.75 steps
// at top speed take 397.5 ms, so with two ramps the move ends at 402.5 ms.
TEST(AxisMotionTest, PresetMoveIsATrapezoidEndingAt402_5Ms) {
  AxisMotion motion;
  motion.rest(0, 0);
  motion.moveTo(0, 25000, kSpeed, kAccel);
  struct Case {
    double time, position, speed;
    bool accelerating, cruising;
  } cases[] = {
      {1.0, 12.5, 25000, true, false},      {2.5, 78.125, 62500, false, true}, {200.0, 12421.875, 62500, false, true},
      {401.5, 24987.5, 25000, true, false}, {402.5, 25000, 0, false, false},   {1000.0, 25000, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    MotionState state = motion.at(c.time);
    EXPECT_NEAR(state.position, c.position, 1e-6);
    EXPECT_NEAR(state.speed, c.speed, 1e-6);
    EXPECT_EQ(state.accelerating, c.accelerating);
    EXPECT_EQ(state.cruising, c.cruising);
  }
  EXPECT_FALSE(motion.ended(402.4));
  EXPECT_TRUE(motion.ended(402.5));
}

TEST(AxisMotionTest, ShortMoveNeverReachesTopSpeed) {
  AxisMotion motion;
  motion.rest(0, 100);
  motion.moveTo(0, 100 - 2 * 78.125, kSpeed, kAccel);  // a triangle peaking at top speed
  // The move goes downwards, so the speed is negative; two ramps of 78.125 steps use up the
  // distance and leave no cruise.
  EXPECT_NEAR(motion.at(2.5).speed, -kSpeed, 1e-6);
  EXPECT_NEAR(motion.at(5.0).position, 100 - 156.25, 1e-6);
  EXPECT_TRUE(motion.ended(5.0));
}

TEST(AxisMotionTest, ContinuousMotionRampsBetweenSpeedsAndKeepsGoing) {
  AxisMotion motion;
  motion.rest(0, 0);
  motion.runAt(0, kSpeed, kAccel);
  EXPECT_NEAR(motion.at(1000).speed, kSpeed, 1e-6);
  motion.runAt(1000, -kSpeed, kAccel);  // reverses through zero in 5 ms
  EXPECT_NEAR(motion.at(1002.5).speed, 0, 1e-6);
  EXPECT_NEAR(motion.at(1005).speed, -kSpeed, 1e-6);
  EXPECT_FALSE(motion.ended(1e9));
  motion.runAt(2000, 0, kAccel);
  EXPECT_TRUE(motion.ended(2002.5));
}

TEST(AxisMotionTest, MoveWhileRunningAwayStopsFirstThenComesBack) {
  AxisMotion motion;
  motion.rest(0, 0);
  motion.runAt(0, kSpeed, kAccel);
  // At 100 ms the axis is at 6171.875 and needs 78.125 steps to brake, so it turns at 6250 at
  // 102.5 ms. The way back takes another 102.5 ms and ends at 205 ms, well before the check at
  // 300.
  motion.moveTo(100, 0, kSpeed, kAccel);
  EXPECT_GT(motion.at(102.5).position, motion.at(100).position);
  EXPECT_NEAR(motion.at(102.5).speed, 0, 1e-6);
  EXPECT_TRUE(motion.ended(300));
  EXPECT_DOUBLE_EQ(motion.at(300).position, 0);
}

TEST(AxisMotionTest, CrossingFindsWhenALimitIsReached) {
  AxisMotion motion;
  motion.rest(0, 0);
  motion.runAt(0, kSpeed, kAccel);
  double when = 0;
  // 78.125 steps of ramp in 2.5 ms, then 6250 steps in 100 ms, give 102.5 ms.
  ASSERT_TRUE(motion.crossing(0, 1000, 6250 + 78.125, true, when));
  EXPECT_NEAR(when, 102.5, 1e-2);
  // At 50 ms the axis is only at 3046.875, so the crossing lies outside the window.
  EXPECT_FALSE(motion.crossing(0, 50, 6250, true, when));
  EXPECT_FALSE(motion.crossing(0, 1000, -10, false, when));
}

}  // namespace
}  // namespace motion

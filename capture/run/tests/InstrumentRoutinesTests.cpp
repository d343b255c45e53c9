/*
 * Drives the session's instrument routines (spot size, aperture, flood gun, ion gun, etching) and
 * checks the outcome in the controller's settings, the window's recorded calls and the gun-on time
 * the fixture counts. Settings go in as script words, either straight to a setter or through
 * DoFunc, which picks the setter by caption. Message boxes are queued before the call that raises
 * them, and a pending count of 0 afterwards shows they all came. Etches run on the fixture's
 * clock, so their times are compared in exact milliseconds.
 */
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "vornrun/TimeConversion.h"

namespace vornrun::test {
namespace {

class InstrumentRoutinesTest : public RunTest {
 protected:
  InstrumentRoutines& routines() { return session.routines(); }
  // Reads the setting back from the controller, so a test sees what reached the instrument and not
  // what the routine was asked for.
  EnumSpotSize spot() {
    EnumSpotSize value{};
    controllerObject()->get_XRaySpotSetting(&value);
    return value;
  }
  EnumAperture aperture() {
    EnumAperture value{};
    controllerObject()->get_ApertureSetting(&value);
    return value;
  }
  // The controller steps the aperture with a pause of its own: the clock moves meanwhile.
  void setAperture(const std::string& word) {
    withClockRunning([&] { routines().SetAperture(7, word); });
  }
};

struct SpotCase {
  const char* word;
  EnumSpotSize spot;
};

// Numbers that are no spot of their own can still be taken: 150 gives XRay100, 250 and 300 give
// XRay200, 500 and 600 give XRay400. 700 is refused with a box. The table's last entry leaves
// XRay200 set, and the "unchanged" check relies on that.
TEST_F(InstrumentRoutinesTest, SetXrayTakesTheSpotWordsAndNumbers) {
  const SpotCase cases[] = {
      {"XRayOff", XRayOff}, {"off", XRayOff}, {"xray100", XRay100}, {"150", XRay100},     {"250", XRay200},
      {"300", XRay200},     {"500", XRay400}, {"600", XRay400},     {"800", XRay800},     {"50", XRay50},
      {"1", XRayL1},        {"L2", XRayL2},   {"3", XRayL3},        {"XRay200", XRay200},
  };
  for (const auto& c : cases) {
    routines().SetXray(4, c.word);
    EXPECT_EQ(spot(), c.spot) << c.word;
  }
  boxes.expectMsgBox("The spot size of '700' is invalid", ui::vbOK);
  routines().SetXray(4, "700");
  EXPECT_EQ(spot(), XRay200) << "unchanged";
  EXPECT_EQ(boxes.pending(), 0u);
}

// "1" engages one aperture and "2" both, while "0" is refused like an empty word. The last
// accepted word is "off", so ApNone after a refusal means the setting was kept.
TEST_F(InstrumentRoutinesTest, SetApertureReadsItsWordsOtherwiseThanTheSystemRow) {
  const std::pair<const char*, EnumAperture> cases[] = {
      {"One", ApOneEngaged},   {"1", ApOneEngaged}, {"Fixed", ApBothEngaged}, {"2", ApBothEngaged},
      {"BOTH", ApBothEngaged}, {"None", ApNone},    {"off", ApNone},
  };
  for (const auto& [word, expected] : cases) {
    setAperture(word);
    EXPECT_EQ(aperture(), expected) << word;
  }
  for (const char* unknown : {"0", ""}) {
    boxes.expectMsgBox(std::string("Error in Set Aperture: 10005; The Aperture setting, '") + unknown +
                           "' on line 7 is not recognized.",
                       ui::vbOK);
    setAperture(unknown);
    EXPECT_EQ(aperture(), ApNone);
  }
  EXPECT_EQ(boxes.pending(), 0u);
}

// The spot is set to 400 before the acquisition flag goes up, so the refused 800 would show. The
// X-ray, aperture and flood gun setters each raise a box; for the ion gun and the etch none is
// queued, and they are judged by the gun staying off with no time counted.
TEST_F(InstrumentRoutinesTest, WhileAcquiringTheSettersRefuseAndTheGunsStayAsTheyAre) {
  routines().SetXray(1, "400");
  runSetUp.state().AcquisitionActive = true;
  for (const char* function : {"xray", "aperture", "flood gun"})
    boxes.expectMsgBox(std::string("10006; The set ") + function +
                           " function on line12 can not performed.  This is due a scan that is currently in process.",
                       ui::vbOK);
  routines().SetXray(12, "800");
  routines().SetAperture(12, "Both");
  routines().setFloodGun(12, com::Variant("on"));
  routines().setIONGun(com::Variant(true));
  routines().doEtch(com::Variant("00:00:10"), false, 1);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(spot(), XRay400);
  EXPECT_FALSE(ionGunOn());
  EXPECT_EQ(ionGunMs, 0);
}

// Captions match whatever their case, as "ion gun" and "ION Gun" show, and "-1" counts as on.
// Captions that are not the spot's, known or not, must leave it at XRay200 although they carry a
// valid spot value.
TEST_F(InstrumentRoutinesTest, DoFuncHandsEachCaptionToItsSetter) {
  std::vector<std::string> captions(21), values(21);
  routines().DoFunc(3, "spot size", "200", captions, values);
  EXPECT_EQ(spot(), XRay200);
  routines().DoFunc(3, "Motor R", "800", captions, values);
  routines().DoFunc(3, "Res#", "800", captions, values);
  routines().DoFunc(3, "Unknown", "800", captions, values);
  EXPECT_EQ(spot(), XRay200);
  routines().DoFunc(3, "Flood gun", "on", captions, values);
  VARIANT_BOOL flood = VARIANT_FALSE;
  controllerObject()->get_ChargeCompensatorGunOn(&flood);
  EXPECT_TRUE(flood);
  routines().DoFunc(3, "ion gun", "-1", captions, values);
  EXPECT_TRUE(ionGunOn());
  routines().DoFunc(3, "ION Gun", "no", captions, values);
  EXPECT_FALSE(ionGunOn());
}

// The option captions are all empty here, so DoFunc finds no rotation option and the motors button
// never takes its turning colour.
TEST_F(InstrumentRoutinesTest, AnEtchTimeWithoutARotationOptionEtchesWithoutTurning) {
  std::vector<std::string> captions(21), values(21);
  routines().DoFunc(3, "Etch Time", "00:00:05", captions, values);
  EXPECT_EQ(ionGunMs, 5000);
  EXPECT_FALSE(ionGunOn());
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsTurning)), 0);
}

TEST_F(InstrumentRoutinesTest, DoEtchCountsDownWholeSecondsAndSwitchesTheGunOff) {
  routines().doEtch(com::Variant("0:00:10"), false, 1);
  EXPECT_EQ(ionGunMs, 10000);
  EXPECT_FALSE(ionGunOn());
  // The first countdown text has to be searched for in the recorded calls, because status[2] keeps
  // just the latest one: it starts at 10 and has reached 0 by the end.
  auto first = std::find_if(window.calls.begin(), window.calls.end(),
                            [](const std::string& c) { return c.rfind("status 2 Time to End:", 0) == 0; });
  ASSERT_NE(first, window.calls.end());
  EXPECT_EQ(*first, "status 2 Time to End:10, Cycle =1");
  EXPECT_EQ(window.status[2], "Time to End:0, Cycle =1");
  EXPECT_EQ(window.status[1], "Etching");
  EXPECT_FALSE(runSetUp.instrument().iongun) << "released after the etch";
}

// A date variant is taken as a time of day, here 5 seconds. Text that is no time, or a negative
// one, raises the box, and the gun time still at 5000 shows that neither refusal added to it.
TEST_F(InstrumentRoutinesTest, DoEtchTakesATimeValueWholeAndRefusesWhatIsNoTime) {
  com::Variant fiveSeconds;
  fiveSeconds.vt = VT_DATE;
  fiveSeconds.date = SecondsToTime(5);
  routines().doEtch(fiveSeconds, false, 2);
  EXPECT_EQ(ionGunMs, 5000);
  for (const char* text : {"abc", "-0:00:05"}) {
    boxes.expectMsgBox("Error in IonGun function: Invalid time format.  Must be in the form '00:00:00'.", ui::vbOK);
    routines().doEtch(com::Variant(text), false, 1);
  }
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(ionGunMs, 5000);
}

// The stop comes 3 seconds into a one-minute etch, and the gun time must end there and not run on
// to 60000.
TEST_F(InstrumentRoutinesTest, AStopEndsTheEtchAtTheNextPassWithTheGunOff) {
  at(3000, [&] { session.controls().Rewind_Click(); });
  routines().doEtch(com::Variant("0:01:00"), false, 1);
  EXPECT_EQ(ionGunMs, 3000);
  EXPECT_FALSE(ionGunOn());
}

struct TurnCase {
  const char* interfaceType;
  const char* time;
  double turns;
};

// Whole periods of five seconds are counted, with one turn as the least: 12 s gives 2 turns, or
// 50000 steps at 25000 a turn, and 3 s still gives 1. The second etch is expected at 25000 and not
// 75000, so the readings do not add up from one etch to the next.
TEST_F(InstrumentRoutinesTest, DoEtchTurnsTheRAxisOnceForEveryFiveSeconds) {
  for (const auto& c : {TurnCase{"HPIB", "0:00:12", 2}, TurnCase{"HPIB", "0:00:03", 1}}) {
    window.motionInterfaceType = c.interfaceType;
    // The etch waits for the motor's move: the clock moves on its own meanwhile.
    runSetUp.serveEvents() = &ui::doEventsThenWait;
    withClockRunning([&] { routines().doEtch(com::Variant(c.time), true, 1); }, 100);
    EXPECT_EQ(window.rAxisResolution, 25000);
    // The extra minute lets a move that is still under way finish before the axis is read.
    clock_.advance(60000);
    EXPECT_NEAR(rawR(), c.turns * 25000, 1) << c.time;
    EXPECT_FALSE(runSetUp.instrument().glb_Motors) << "let go after the etch";
  }
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsTurning)), 2);
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsIdle)), 2);
}

TEST_F(InstrumentRoutinesTest, WithoutMotorsTheEtchIsRefusedAndWithoutAnRAxisItDoesNotTurn) {
  window.motionInstalled = false;
  boxes.expectMsgBox("Rotation is not Enabled.  Use Motion Control Panel to Enable Motors", ui::vbOK);
  routines().doEtch(com::Variant("0:00:05"), true, 1);
  EXPECT_EQ(ionGunMs, 0);
  // Motion is still marked as not installed here. The etch runs all the same, so a missing R axis
  // drops the rotation before the motors are asked for.
  window.axisRInstalled = false;
  routines().doEtch(com::Variant("0:00:05"), true, 1);
  EXPECT_EQ(ionGunMs, 5000);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(window.count("motorsButtonColour " + std::to_string(kMotorsTurning)), 0);
}

}  // namespace
}  // namespace vornrun::test

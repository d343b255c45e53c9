/*
 * Runs a timer against a clock the tests move themselves, so tick times are exact.
 * advanceWhileRunning fires what falls due on the way, while clock.advance only moves the time and
 * leaves the firing to doEvents.
 */
#include <gtest/gtest.h>

#include <vector>

#include "uitesting/UiTest.h"
#include "kernel/Clock.h"
#include "ui/Events.h"
#include "ui/Form.h"
#include "ui/Timer.h"

namespace {

using ui::testing::UiTest;

class TimerTest : public UiTest {
 protected:
  TimerTest() {
    timer.setInterval(200);
    timer.onTimer = [this] { ticks.push_back(GetTickCount()); };
  }

  ui::Timer timer;
  std::vector<DWORD> ticks;
};

TEST_F(TimerTest, A200MsTimerFiresFiveTimesInASecond) {
  advanceWhileRunning(1000);
  EXPECT_EQ(ticks, (std::vector<DWORD>{200, 400, 600, 800, 1000}));
}

TEST_F(TimerTest, NeverWhileDisabledAndAFullIntervalAfterEnabling) {
  timer.setEnabled(false);
  advanceWhileRunning(1000);
  EXPECT_TRUE(ticks.empty());
  timer.setEnabled(true);
  advanceWhileRunning(500);
  // Enabled at 1000, it first fires a full interval later; 1600 lies beyond the end at 1500.
  EXPECT_EQ(ticks, (std::vector<DWORD>{1200, 1400}));
}

TEST_F(TimerTest, ZeroIntervalStopsItAndANewIntervalRestartsIt) {
  advanceWhileRunning(300);
  timer.setInterval(0);
  advanceWhileRunning(700);
  timer.setInterval(250);
  advanceWhileRunning(500);
  // The new interval counts from 1000, when it was set, giving 1250 and 1500.
  EXPECT_EQ(ticks, (std::vector<DWORD>{200, 1250, 1500}));
}

TEST_F(TimerTest, WhatTheEventThrowsIsShownAndTheTimerGoesOn) {
  // 400 ms hold two ticks, so the second box shows that the first exception did not stop the
  // timer.
  script.expectMsgBox("Port busy", ui::vbOK).expectMsgBox("Port busy", ui::vbOK);
  timer.onTimer = [] { throw std::runtime_error("Port busy"); };
  advanceWhileRunning(400);
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(TimerTest, ItFiresUnderAModalForm) {
  ui::Form form("frmWait");
  // Runs while form.show(true) blocks; hiding the dialog lets that call return.
  script.expectForm("frmWait", [&](ui::ModalDialog& dialog) {
    advanceWhileRunning(400);
    dialog.hide();
  });
  form.show(true);
  EXPECT_EQ(ticks, (std::vector<DWORD>{200, 400}));
}

TEST_F(TimerTest, DoEventsRunsATimerThatBecameDue) {
  clock.advance(200);
  EXPECT_TRUE(ticks.empty());
  ui::doEvents();
  EXPECT_EQ(ticks, (std::vector<DWORD>{200}));
}

}  // namespace

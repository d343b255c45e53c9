/*
 * Checks TCHJoystick against a scripted backend that stands in for the hardware. Each test plugs
 * in a device before it constructs the reader, because the constructor searches for a joystick and
 * throws when none is suitable. Axis values are set on the backend and show up at the next
 * GetAxisPosition, while button changes queue up until PollButtons delivers them. A first
 * PollButtons call acquires the device, so the tests make it before they change any buttons.
 */
#include <gtest/gtest.h>

#include "helmrigcore/CHJoystick.h"
#include "motorlink/TnComm.h"
#include "joystick/ScriptedBackend.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "testing/MachineRootTest.h"

namespace {

using joystick::RawDevice;

// The defaults meet the reader's minimum. The tests below show that three axes and four buttons
// are accepted, while two axes or three buttons are refused.
RawDevice stick(const std::string& key, const std::string& name, int axes = 4, int buttons = 4) {
  return {key, name, axes, buttons, 0};
}

class ReaderTest : public testing::MachineRootTest {
 protected:
  joystick::ScriptedBackend backend;
};

TEST_F(ReaderTest, FindsTheFirstUsableChJoystick) {
  const std::pair<std::vector<RawDevice>, std::string> cases[] = {
      {{}, "TCHJoystick constructor: CH Joystick not found"},
      {{stick("p", "Gamepad")}, "TCHJoystick constructor: CH Joystick not found"},
      {{stick("c", "ch pro")}, "TCHJoystick constructor: CH Joystick not found"},
      {{stick("a", "CH Two Axes", 2, 4)}, "TCHJoystick constructor: Joystick does not support minimum functionality"},
      {{stick("b", "CH Three Buttons", 4, 3)},
       "TCHJoystick constructor: Joystick does not support minimum functionality"},
  };
  for (const auto& [devices, text] : cases) {
    // A fresh backend for each case keeps the devices of earlier cases out of the search.
    joystick::ScriptedBackend only;
    for (const auto& d : devices) only.plug(d);
    try {
      TCHJoystick reader(only);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) { EXPECT_EQ(e.what(), text); }
  }
  backend.plug(stick("p", "Gamepad"));
  backend.plug(stick("1", "CH Fighterstick"));
  backend.plug(stick("2", "CH Pro Throttle"));
  TCHJoystick reader(backend);
  EXPECT_EQ(reader.GetProductName(), "CH Fighterstick");
}

TEST_F(ReaderTest, AxesAreReadThroughTheSwapAndTheSliderSlot) {
  backend.plug(stick("s", "CH Seven", 7, 4));
  TCHJoystick reader(backend);
  ASSERT_EQ(reader.GetAxisCount(), 7);
  for (int axis = 0; axis < 7; ++axis) reader.SetAxisRange(axis, 0, 65536);
  // Raw values run from -32768 to 32767, which is 65535 steps, and are scaled onto 65536. A result
  // may therefore be a fraction above raw + 32768: 16384 becomes about 49152.75, hence the
  // tolerance of 1 below.
  const int raw[7] = {-32768, -16384, 0, 16384, 32767, -8192, 8192};
  for (int axis = 0; axis < 7; ++axis) backend.setAxis("s", axis, raw[axis]);
  EXPECT_EQ(reader.GetAxisPosition(0), 0);
  EXPECT_NEAR(reader.GetAxisPosition(2), 49152, 1) << "the third axis reads the fourth";
  EXPECT_EQ(reader.GetAxisPosition(3), 32768) << "the fourth axis reads the third";
  EXPECT_NEAR(reader.GetAxisPosition(6), 40960, 1) << "the slider is read from its slot";
  EXPECT_EQ(reader.GetAxisName(6), "Slider");
  EXPECT_THROW(reader.GetAxisPosition(7), std::out_of_range);
}

TEST_F(ReaderTest, ThreeAxisStickReadsNothingPastItsAxes) {
  backend.plug(stick("t", "CH Three", 3, 4));
  TCHJoystick reader(backend);
  // Sets the raw third axis to its end. The reader's axis 2 looks at the fourth, which this stick
  // lacks, so it must give 0 and not this value.
  backend.setAxis("t", 2, 32767);
  EXPECT_EQ(reader.GetAxisPosition(2), 0);
}

TEST_F(ReaderTest, DeadZoneAndRange) {
  backend.plug(stick("d", "CH Dead"));
  TCHJoystick reader(backend);
  reader.SetAxisRange(0, 0, 65536);
  reader.SetDeadZone(0, 0.1);
  EXPECT_DOUBLE_EQ(reader.GetDeadZone(0), 0.1);
  LONG minimum, maximum;
  reader.GetAxisRange(0, minimum, maximum);
  EXPECT_EQ(maximum, 65536);
  EXPECT_THROW(reader.SetDeadZone(0, 1.5), std::out_of_range);
  // 3000 of 32768 is about 0.092, just under the dead zone of 0.1, so the axis reads as centred.
  // Full deflection must still reach the end of the range.
  backend.setAxis("d", 0, 3000);
  EXPECT_EQ(reader.GetAxisPosition(0), 32768) << "inside the dead zone";
  backend.setAxis("d", 0, 32767);
  EXPECT_EQ(reader.GetAxisPosition(0), 65536);
}

TEST_F(ReaderTest, ButtonsReachTheCallbackTheMailslotAndTheEvent) {
  backend.plug(stick("b", "CH Buttons"));
  // The server end comes first, so the mailslot exists when the reader sends its button records.
  TMailslotReader<TBtnMsg> server(kButtonMailslot);
  TCHJoystick reader(backend);
  std::vector<std::pair<int, bool>> seen;
  reader.buttonCallback = [&](int button, bool pressed) { seen.emplace_back(button, pressed); };
  reader.PollButtons();  // acquires

  // Manual-reset and initially clear. The reader finds the same event by its name.
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, kButtonEvent);
  struct Waiter {
    HANDLE event;
    DWORD result = 0;
  } waiter{event};
  // A pulse releases only threads that are waiting at that moment, so a second thread has to be
  // blocked on the event before the poll. The lambda captures nothing, as a thread function
  // requires, and gets the handle and returns its result through the Waiter.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        w->result = WaitForSingleObject(w->event, 10000);
        return 0;
      },
      &waiter, 0, nullptr);
  Sleep(50);  // the waiter waits
  backend.setButton("b", 1, true);
  backend.setButton("b", 0, true);
  backend.setButton("b", 1, false);
  reader.PollButtons();
  // Waiting for the thread to end also makes its result readable here without a race.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(waiter.result, WAIT_OBJECT_0) << "the press of button 1 pulsed the event";
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse leaves the event clear";
  CloseHandle(thread);
  CloseHandle(event);
  // Changes arrive in the order they happened, not by button number, and releases are reported
  // too.
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {0, true}, {1, false}}));

  std::vector<std::pair<int, int>> records;
  TBtnMsg message;
  int error = 0;
  while (server.read(message, error) == 1) records.emplace_back(message.button, message.down);
  EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{1, 1}, {0, 1}, {1, 0}}));
}

TEST_F(ReaderTest, UnplugReadsZeroAndReplugResumes) {
  backend.plug(stick("u", "CH Unplugged"));
  TCHJoystick reader(backend);
  reader.SetAxisRange(0, 0, 65536);
  backend.setAxis("u", 0, 32767);
  EXPECT_EQ(reader.GetAxisPosition(0), 65536);
  backend.unplug("u");
  // Zero is also the low end of the range, so the status is what tells a lost device from a fully
  // deflected one.
  EXPECT_EQ(reader.GetAxisPosition(0), 0);
  EXPECT_EQ(reader.status(), joystick::DIERR_INPUTLOST);
  int calls = 0;
  reader.buttonCallback = [&](int, bool) { ++calls; };
  reader.PollButtons();
  EXPECT_EQ(calls, 0);
  backend.plug(stick("u", "CH Unplugged"));
  backend.setAxis("u", 0, -32768);
  EXPECT_EQ(reader.GetAxisPosition(0), 0);
  // A second position proves that the axis is live again, since the 0 before it could also come
  // from a lost device. The result 32768 shows that the range set before the unplug still applies.
  backend.setAxis("u", 0, 0);
  EXPECT_EQ(reader.GetAxisPosition(0), 32768);
  // Replugging must not report any button by itself. The count stays 0 through this poll, and the
  // press of button 3 makes it 1.
  reader.PollButtons();
  backend.setButton("u", 3, true);
  reader.PollButtons();
  EXPECT_EQ(calls, 1);
}

TEST_F(ReaderTest, TwentyOneChangesKeepTwenty) {
  backend.plug(stick("o", "CH Overflow"));
  TCHJoystick reader(backend);
  int calls = 0;
  reader.buttonCallback = [&](int, bool) { ++calls; };
  reader.PollButtons();
  // Even steps press and odd ones release, so all 21 calls are real changes, one more than are
  // kept between two polls.
  for (int i = 0; i < 21; ++i) backend.setButton("o", 2, i % 2 == 0);
  reader.PollButtons();
  EXPECT_EQ(calls, 20);
}

}  // namespace

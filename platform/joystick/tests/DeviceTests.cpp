/*
 * Tests the device layer on simulated sticks: a test sets raw axis and button values in a
 * ScriptedBackend and checks the states, buffered records and error codes a Device gives back. The
 * fixture plugs in stick "a" before each test, and tests that need time to pass advance the
 * virtual clock. The last two tests leave Device out and check the script parser and its playback.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "joystick/Device.h"
#include "joystick/ScriptedBackend.h"
#include "kernel/Clock.h"
#include "kernel/VirtualClock.h"

namespace joystick {
namespace {

RawDevice stick(const std::string& key, int axes = 4, int buttons = 4) {
  return {key, "CH Test Stick " + key, axes, buttons, 1};
}

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() { backend.plug(stick("a")); }

  kernel::VirtualClock clock;
  ScriptedBackend backend;
  DirectInput input{backend};
};

// Eight axes take four bytes each, at 0 to 28, the seventh and eighth both as sliders; buttons
// take one byte each from 48.
TEST_F(DeviceTest, ObjectsHaveTheirStateOffsets) {
  backend.plug(stick("wide", 8, 3));
  Device device = input.CreateDevice(stick("wide", 8, 3));
  std::vector<std::pair<ObjectKind, DWORD>> got;
  for (const auto& o : device.EnumObjects()) got.emplace_back(o.kind, o.dataOffset);
  const std::vector<std::pair<ObjectKind, DWORD>> want = {
      {ObjectKind::XAxis, 0},   {ObjectKind::YAxis, 4},   {ObjectKind::ZAxis, 8},   {ObjectKind::RxAxis, 12},
      {ObjectKind::RyAxis, 16}, {ObjectKind::RzAxis, 20}, {ObjectKind::Slider, 24}, {ObjectKind::Slider, 28},
      {ObjectKind::Button, 48}, {ObjectKind::Button, 49}, {ObjectKind::Button, 50}};
  EXPECT_EQ(got, want);
  Capabilities caps;
  ASSERT_EQ(device.GetCapabilities(caps), DI_OK);
  EXPECT_TRUE(caps.attached);
  EXPECT_EQ(caps.axes, 8);
  EXPECT_EQ(caps.buttons, 3);
}

TEST_F(DeviceTest, RangeAndDeadZone) {
  Device device = input.CreateDevice(stick("a"));
  ASSERT_EQ(device.SetRange(kOffsetX, 0, 65536), DI_OK);
  ASSERT_EQ(device.SetRange(kOffsetY, 0, 65536), DI_OK);
  // Dead zones are in ten-thousandths of the travel from the centre, so 1000 means 10 % and 10001
  // is refused below.
  ASSERT_EQ(device.SetDeadZone(kOffsetY, 1000), DI_OK);
  DWORD deadZone = 0;
  ASSERT_EQ(device.GetDeadZone(kOffsetY, deadZone), DI_OK);
  EXPECT_EQ(deadZone, 1000u);
  EXPECT_EQ(device.SetDeadZone(kOffsetY, 10001), DIERR_INVALIDPARAM);
  EXPECT_EQ(device.SetRange(kOffsetSlider0, 0, 1), DIERR_OBJECTNOTFOUND);
  ASSERT_EQ(device.Acquire(), DI_OK);
  struct Case {
    int raw;
    LONG x, y;  // y has the dead zone of 10 %
  };
  // For raw 16384, x is 32768 + 16384 = 49152. On y the dead zone ends near 3277, so (16384 -
  // 3277) / (32768 - 3277) = 0.444 of the upper half is left, giving about 47331. Raw 3000 lies
  // inside the dead zone and reads as the centre.
  const Case cases[] = {
      {-32768, 0, 0},       {0, 32768, 32768},     {32767, 65536, 65536},
      {3000, 35768, 32768}, {-3000, 29768, 32768}, {16384, 49152, 47331},
  };
  for (const auto& c : cases) {
    backend.setAxis("a", 0, c.raw);
    backend.setAxis("a", 1, c.raw);
    JoyState2 state;
    ASSERT_EQ(device.GetDeviceState(state), DI_OK);
    EXPECT_NEAR(state.lX, c.x, 1) << c.raw;
    EXPECT_NEAR(state.lY, c.y, 1) << c.raw;
  }
}

// Unplugs a joystick just after a read of its values found it, as a cable pulled in the
// middle of a state read.
class PulledCable : public Backend {
 public:
  explicit PulledCable(ScriptedBackend& inner) : inner_(inner) {}
  std::vector<RawDevice> devices() override { return inner_.devices(); }
  std::optional<RawValues> values(const std::string& key) override {
    auto found = inner_.values(key);
    // The inner read has already returned its copy and released its lock, so unplug can take it.
    // The exchange clears the flag, so the cable is pulled once per request.
    if (std::exchange(pullAfterNextRead, false)) inner_.unplug(key);
    return found;
  }
  std::vector<RawChange> takeChanges(const std::string& key) override { return inner_.takeChanges(key); }

  bool pullAfterNextRead = false;

 private:
  ScriptedBackend& inner_;
};

TEST_F(DeviceTest, AStateReadGivesTheValuesItFoundWhenTheJoystickGoesDuringTheRead) {
  PulledCable cable(backend);
  Device device(cable, stick("a"));
  ASSERT_EQ(device.Acquire(), DI_OK);
  backend.setButton("a", 1, true);
  // Set after Acquire, so that the pull is spent on the state read and not on anything Acquire
  // reads.
  cable.pullAfterNextRead = true;
  JoyState2 state;
  ASSERT_EQ(device.GetDeviceState(state), DI_OK);
  EXPECT_EQ(state.rgbButtons[1], 0x80);
  EXPECT_EQ(device.GetDeviceState(state), DIERR_INPUTLOST);
}

TEST_F(DeviceTest, UnplugLosesInputAndReplugResumes) {
  Device device = input.CreateDevice(stick("a"));
  JoyState2 state;
  EXPECT_EQ(device.GetDeviceState(state), DIERR_NOTACQUIRED);
  ASSERT_EQ(device.Acquire(), DI_OK);
  backend.setButton("a", 2, true);
  ASSERT_EQ(device.GetDeviceState(state), DI_OK);
  EXPECT_EQ(state.rgbButtons[2], 0x80);
  backend.unplug("a");
  // The first failed read reports the loss and also ends the acquisition, so the second finds the
  // device not acquired.
  EXPECT_EQ(device.GetDeviceState(state), DIERR_INPUTLOST);
  EXPECT_EQ(device.GetDeviceState(state), DIERR_NOTACQUIRED);
  EXPECT_EQ(device.Acquire(), DIERR_INPUTLOST);
  EXPECT_TRUE(input.EnumDevices().empty());
  backend.plug(stick("a"));
  ASSERT_EQ(device.Acquire(), DI_OK);
  backend.setAxis("a", 0, 32767);
  ASSERT_EQ(device.GetDeviceState(state), DI_OK);
  EXPECT_EQ(state.lX, 65535);
}

TEST_F(DeviceTest, BufferKeepsItsSizeAndReportsTheOverflow) {
  Device device = input.CreateDevice(stick("a"));
  ASSERT_EQ(device.SetBufferSize(20), DI_OK);
  ASSERT_EQ(device.Acquire(), DI_OK);
  clock.advance(1234);
  // Even i presses and odd i releases. The buffer holds 20, so the 21st change is lost and the
  // oldest are kept: record 0 is still the first press, 0x80.
  for (int i = 0; i < 21; ++i) backend.setButton("a", 0, i % 2 == 0);
  ObjectData records[32];
  DWORD count = 32;
  EXPECT_EQ(device.GetDeviceData(records, count), DI_BUFFEROVERFLOW);
  ASSERT_EQ(count, 20u);
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(records[i].dwOfs, kOffsetButton0);
    EXPECT_EQ(records[i].dwData, i % 2 == 0 ? 0x80u : 0u);
    EXPECT_EQ(records[i].dwTimeStamp, GetTickCount());
    if (i > 0) { EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence); }
  }
  backend.setAxis("a", 0, 32767);
  // count is the room on the way in and the number read on the way out, so it is set again. The
  // overflow was reported once and doesn't come back.
  count = 32;
  EXPECT_EQ(device.GetDeviceData(records, count), DI_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(records[0].dwOfs, kOffsetX);
  EXPECT_EQ(records[0].dwData, 65535u);
}

TEST_F(DeviceTest, ChangesWhileNotAcquiredAreNotBuffered) {
  Device device = input.CreateDevice(stick("a"));
  ASSERT_EQ(device.SetBufferSize(20), DI_OK);
  // This press waits in the backend's list of changes, so the device has to discard it instead of
  // reporting it.
  backend.setButton("a", 1, true);
  ASSERT_EQ(device.Acquire(), DI_OK);
  ObjectData records[4];
  DWORD count = 4;
  EXPECT_EQ(device.GetDeviceData(records, count), DI_OK);
  EXPECT_EQ(count, 0u);
}

TEST(JoystickScript, Parses) {
  // Covers a comment, a blank line, a leading blank, a tab, a CRLF ending, two steps at the same
  // time and a last line without a newline.
  auto steps = parseJoystickScript("# comment\n\n0 axis 0 100\n 250\tbutton 1 1\r\n250 axis 3 -32768");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].atMs, 250u);
  EXPECT_FALSE(steps[1].isAxis);
  EXPECT_EQ(steps[1].index, 1);
  EXPECT_EQ(steps[2].value, -32768);
  for (const char* bad : {"x axis 0 1", "1 axis 0 40000", "1 button 0 2", "1 wheel 0 1", "2 axis 0 1\n1 axis 0 2",
                          "1 axis -1 0", "1 axis 0", "1 axis 0 1 2"}) {
    EXPECT_THROW(parseJoystickScript(bad), std::runtime_error) << bad;
  }
}

TEST(JoystickScript, PlaysOnTheKernelClock) {
  kernel::VirtualClock clock;
  ScriptedBackend backend;
  backend.play(parseJoystickScript("100 axis 0 32767\n150 button 1 1\n"));
  const std::string key = ScriptedBackend::kScriptedKey;
  ASSERT_EQ(backend.devices().size(), 1u);
  EXPECT_EQ(backend.devices()[0].productName.rfind("CH ", 0), 0u);
  EXPECT_EQ(backend.values(key)->axes[0], 0);
  clock.advance(100);
  EXPECT_EQ(backend.values(key)->axes[0], 32767);
  EXPECT_EQ(backend.values(key)->buttons[1], 0);
  clock.advance(50);
  EXPECT_EQ(backend.values(key)->buttons[1], 1);
  // Reading values leaves the changes in place, so both steps are still there to take.
  EXPECT_EQ(backend.takeChanges(key).size(), 2u);
}

}  // namespace
}  // namespace joystick

// The SDL path without hardware: SDL's virtual joysticks stand in for a stick being plugged in.
#include <SDL.h>
#include <gtest/gtest.h>

#include "joystick/Device.h"
#include "joystick/SdlBackend.h"

namespace joystick {
namespace {

// Tests attach virtual sticks only after the backend exists, so they reach it as added events, and
// its constructor has started the SDL subsystem that attach relies on.
class SdlBackendTest : public ::testing::Test {
 protected:
  // Attaches a virtual joystick and opens it to move its axes and buttons.
  SDL_Joystick* attach(const char* name, int axes, int buttons) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_GE(index, 0) << SDL_GetError();
    return SDL_JoystickOpen(index);
  }
  void detach(SDL_Joystick* joystick) {
    // The id is read while the handle is still open; detaching needs the current device index,
    // which is found by comparing ids.
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

  SdlBackend backend;
  DirectInput input{backend};
};

TEST_F(SdlBackendTest, VirtualStickIsReadThroughTheDevice) {
  SDL_Joystick* other = attach("Gamepad", 2, 2);
  SDL_Joystick* ch = attach("CH Virtual Pro", 4, 6);
  auto devices = input.EnumDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].productName, "CH Virtual Pro");
  EXPECT_EQ(devices[1].axes, 4);
  EXPECT_EQ(devices[1].buttons, 6);

  Device device = input.CreateDevice(devices[1]);
  ASSERT_EQ(device.SetBufferSize(20), DI_OK);
  ASSERT_EQ(device.SetRange(kOffsetZ, 0, 65536), DI_OK);
  ASSERT_EQ(device.Acquire(), DI_OK);
  // Virtual input reaches SDL's state and event queue at the next joystick update, which the
  // backend's pump does on the read below.
  SDL_JoystickSetVirtualAxis(ch, 2, 32767);
  SDL_JoystickSetVirtualButton(ch, 1, SDL_PRESSED);
  // Moves the other stick to show that its events don't leak: lX stays centred and just two
  // records arrive.
  SDL_JoystickSetVirtualAxis(other, 0, 32767);
  JoyState2 state;
  ASSERT_EQ(device.GetDeviceState(state), DI_OK);
  EXPECT_EQ(state.lZ, 65536);
  EXPECT_EQ(state.lX, 32768);
  EXPECT_EQ(state.rgbButtons[1], 0x80);
  ObjectData records[8];
  DWORD count = 8;
  ASSERT_EQ(device.GetDeviceData(records, count), DI_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(records[0].dwOfs, kOffsetZ);
  EXPECT_EQ(records[1].dwOfs, kOffsetButton0 + 1);
  EXPECT_EQ(records[1].dwData, 0x80u);

  const std::string key = devices[1].key;
  detach(ch);
  EXPECT_EQ(device.GetDeviceState(state), DIERR_INPUTLOST);
  EXPECT_EQ(device.Acquire(), DIERR_INPUTLOST);
  // The new connection has a new instance id but the same GUID and name, so the key matches and
  // the old Device can acquire it again.
  ch = attach("CH Virtual Pro", 4, 6);
  devices = input.EnumDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].key, key);
  ASSERT_EQ(device.Acquire(), DI_OK);
  SDL_JoystickSetVirtualAxis(ch, 0, -32768);
  ASSERT_EQ(device.GetDeviceState(state), DI_OK);
  EXPECT_EQ(state.lX, 0);
  detach(ch);
  detach(other);
}

}  // namespace
}  // namespace joystick

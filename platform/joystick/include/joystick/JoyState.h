#pragma once
// The extended joystick state and the buffered change record, laid out byte for byte as the
// game-controller layer hands them out.
#include <cstddef>

#include "base/WinTypes.h"

namespace joystick {

struct JoyState2 {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[128];
  LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  LONG rglVSlider[2];
  LONG lAX, lAY, lAZ, lARx, lARy, lARz;
  LONG rglASlider[2];
  LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  LONG rglFSlider[2];
};
static_assert(sizeof(JoyState2) == 272);

// Data offsets of the objects in JoyState2.
constexpr DWORD kOffsetX = offsetof(JoyState2, lX);
constexpr DWORD kOffsetY = offsetof(JoyState2, lY);
constexpr DWORD kOffsetZ = offsetof(JoyState2, lZ);
constexpr DWORD kOffsetRx = offsetof(JoyState2, lRx);
constexpr DWORD kOffsetRy = offsetof(JoyState2, lRy);
constexpr DWORD kOffsetRz = offsetof(JoyState2, lRz);
constexpr DWORD kOffsetSlider0 = offsetof(JoyState2, rglSlider);
constexpr DWORD kOffsetSlider1 = kOffsetSlider0 + sizeof(LONG);
constexpr DWORD kOffsetPov0 = offsetof(JoyState2, rgdwPOV);
constexpr DWORD kOffsetButton0 = offsetof(JoyState2, rgbButtons);
static_assert(kOffsetRz == 20 && kOffsetSlider0 == 24 && kOffsetPov0 == 32 && kOffsetButton0 == 48);

// One buffered change: the object's data offset, its new value, the tick count and a sequence number.
struct ObjectData {
  DWORD dwOfs;
  DWORD dwData;
  DWORD dwTimeStamp;
  DWORD dwSequence;
};
static_assert(sizeof(ObjectData) == 16);

}  // namespace joystick

/*
 * Opens the first joystick whose product name contains "CH " and turns its raw input into axis
 * positions and button events. The constructor sorts the device's objects into an axis list and a
 * button list, and an index passed to the other methods is a position in one of these. Positions
 * come from a fresh snapshot of the whole device state, button changes from the device's event
 * buffer, which PollButtons drains. Both polling paths acquire the device again when a read
 * reports it lost, while the property methods throw on any result but DI_OK.
 */
#include "helmrigcore/CHJoystick.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "motorlink/TnComm.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"

namespace {

constexpr int kMinAxes = 3;
constexpr int kMinButtons = 4;
constexpr DWORD kBufferRecords = 20;
constexpr double kDeadZoneScale = 10000.0;

// The cast to unsigned makes a negative HRESULT print as its plain hex digits, so 0x8007001E ends
// the message as "8007001e". Text beyond 159 characters is cut.
std::string withCode(const char* text, HRESULT hr) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s %x", text, static_cast<unsigned>(hr));
  return buffer;
}

[[noreturn]] void fail(const char* text, HRESULT hr) { throw std::runtime_error(withCode(text, hr)); }

joystick::RawDevice findCh(joystick::DirectInput& input) {
  for (const auto& device : input.EnumDevices())
    if (device.productName.find("CH ") != std::string::npos) return device;
  throw std::runtime_error("TCHJoystick constructor: CH Joystick not found");
}

// The state offset of an axis of known type (its data offset); -1 for a slider.
LONG typedOffset(const joystick::DeviceObject& o) {
  return o.kind == joystick::ObjectKind::Slider ? -1 : static_cast<LONG>(o.dataOffset);
}

// Axes of unknown kind take the first axis or slider slot (0..28) no typed axis holds.
LONG freeAxisSlot(const std::vector<DiInstanceTracker>& axes, const std::vector<joystick::DeviceObject>& objects) {
  // Each slot is one four-byte LONG at the start of DIJOYSTATE2. All objects are checked, not just
  // those already listed, so a typed axis enumerated later keeps its own slot. With typed axes at
  // 0, 4 and 12, the first slider gets 8 and the next 16. When all eight slots are held the result
  // is -1, which GetAxisPosition rejects.
  for (LONG slot = 0; slot <= 28; slot += 4) {
    bool held = std::any_of(axes.begin(), axes.end(), [&](const auto& a) { return a.stateOffset == slot; }) ||
                std::any_of(objects.begin(), objects.end(),
                            [&](const auto& o) { return o.isAxis() && typedOffset(o) == slot; });
    if (!held) return slot;
  }
  return -1;
}

void checkIndex(int index, std::size_t count, const char* text) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) throw std::out_of_range(text);
}

}  // namespace

// Members are initialised in declaration order, so input_ has to be declared before device_, whose
// initialiser uses it.
TCHJoystick::TCHJoystick(joystick::Backend& backend) : input_(backend), device_(input_.CreateDevice(findCh(input_))) {
  joystick::Capabilities caps;
  if (device_.GetCapabilities(caps) != joystick::DI_OK || !caps.attached || caps.axes < kMinAxes ||
      caps.buttons < kMinButtons)
    throw std::runtime_error("TCHJoystick constructor: Joystick does not support minimum functionality");
  // Done before any acquire here, because DirectInput refuses property changes on an acquired
  // device and SetBufferSize does not release it.
  SetBufferSize(kBufferRecords);
  const auto& objects = device_.EnumObjects();
  for (const auto& o : objects) {
    if (o.isAxis()) {
      LONG offset = typedOffset(o);
      if (offset < 0) offset = freeAxisSlot(axes_, objects);
      axes_.push_back({o, offset});
    } else {
      // Any object that is not an axis lands in this list and counts in the button indexes.
      buttons_.push_back({o, static_cast<LONG>(o.dataOffset)});
    }
    objects_.push_back({o, static_cast<LONG>(o.dataOffset)});
  }
  // Created last: a constructor that throws gets no destructor call, so an earlier handle would
  // stay open after a failure above. The event is manual-reset and starts unsignalled.
  buttonEvent_ = CreateEvent(nullptr, TRUE, FALSE, kButtonEvent);
}

TCHJoystick::~TCHJoystick() {
  device_.Unacquire();
  if (buttonEvent_) CloseHandle(buttonEvent_);
}

void TCHJoystick::SetBufferSize(DWORD records) {
  if (records < 1) throw std::out_of_range("SetBufferSize: invalid size");
  if (HRESULT hr = device_.SetBufferSize(records); hr != joystick::DI_OK)
    fail("SetBufferSize property write failure", hr);
}

// Runs a property change with the device released, since DirectInput rejects range and dead zone
// changes while it is acquired. The device is acquired again only if it was before, and the result
// returned is that of the change, not of the new acquire.
template <class Change>
HRESULT TCHJoystick::whileReleased(Change change) {
  bool wasAcquired = device_.acquired();
  device_.Unacquire();
  HRESULT hr = change();
  if (wasAcquired) device_.Acquire();
  return hr;
}

void TCHJoystick::SetAxisRange(int axis, LONG minimum, LONG maximum) {
  checkIndex(axis, axes_.size(), "SetAxisRange: invalid index");
  DWORD offset = axes_[axis].object.dataOffset;
  if (HRESULT hr = whileReleased([&] { return device_.SetRange(offset, minimum, maximum); }); hr != joystick::DI_OK)
    fail("SetAxisRange property write failure", hr);
}

void TCHJoystick::GetAxisRange(int axis, LONG& minimum, LONG& maximum) {
  checkIndex(axis, axes_.size(), "GetAxisRange: invalid index");
  if (HRESULT hr = device_.GetRange(axes_[axis].object.dataOffset, minimum, maximum); hr != joystick::DI_OK)
    fail("GetAxisRange property read failure", hr);
}

void TCHJoystick::SetDeadZone(int axis, double fraction) {
  if (fraction < 0 || fraction > 1) throw std::out_of_range("SetDeadZone: percent value out of range");
  checkIndex(axis, axes_.size(), "SetDeadZone: invalid index");
  DWORD offset = axes_[axis].object.dataOffset;
  // The property counts in ten-thousandths of the axis travel: a fraction of 0.25 is stored as
  // 2500, and GetDeadZone turns 2500 back into 0.25. Finer parts are cut off.
  auto value = static_cast<DWORD>(fraction * kDeadZoneScale);
  if (HRESULT hr = whileReleased([&] { return device_.SetDeadZone(offset, value); }); hr != joystick::DI_OK)
    fail("SetDeadZone property write failure", hr);
}

double TCHJoystick::GetDeadZone(int axis) {
  checkIndex(axis, axes_.size(), "GetDeadZone: invalid index");
  DWORD value = 0;
  if (HRESULT hr = device_.GetDeadZone(axes_[axis].object.dataOffset, value); hr != joystick::DI_OK)
    fail("GetDeadZone property read failure", hr);
  return value * 0.0001;
}

std::string TCHJoystick::GetAxisName(int axis) const {
  checkIndex(axis, axes_.size(), "GetAxisName: invalid index");
  return axes_[axis].object.name;
}

std::string TCHJoystick::GetButtonName(int button) const {
  checkIndex(button, buttons_.size(), "GetButtonName: invalid index");
  return buttons_[button].object.name;
}

// Refreshes state_ and returns the result of the last step tried. The device can be lost at the
// poll or between the poll and the read, so each has its own recovery. The second acquire's result
// is not checked because the repeated read reports the same trouble.
HRESULT TCHJoystick::PollImmediateData() {
  auto lost = [](HRESULT hr) { return hr == joystick::DIERR_INPUTLOST || hr == joystick::DIERR_NOTACQUIRED; };
  HRESULT hr = device_.Poll();
  if (lost(hr)) {
    if (HRESULT acquired = device_.Acquire(); acquired != joystick::DI_OK) return acquired;
  }
  hr = device_.GetDeviceState(state_);
  if (lost(hr)) {
    device_.Acquire();
    hr = device_.GetDeviceState(state_);
  }
  return hr;
}

LONG TCHJoystick::GetAxisPosition(int axis) {
  checkIndex(axis, axes_.size(), "GetAxisPosition: invalid index");
  if (HRESULT hr = PollImmediateData(); hr != joystick::DI_OK) {
    status_ = hr;
    trace::printf("TCHJoystick::GetAxisPosition failure in PollImmediateData() %x", static_cast<unsigned>(hr));
    return 0;
  }
  // The second and third listed axes are read the other way round.
  const std::size_t mapped = axis == 2 ? 3 : axis == 3 ? 2 : static_cast<std::size_t>(axis);
  // Axis 2 takes its offset from entry 3 and axis 3 from entry 2. The size check is made on the
  // swapped index, as checkIndex has only vouched for the original one.
  LONG offset = mapped < axes_.size() ? axes_[mapped].stateOffset : -1;
  if (offset < 0) {
    trace::printf("TCHJoystick::GetAxisPosition bad offset into DIJOYSTATE2 for axis %d", axis);
    return 0;
  }
  LONG value;
  // Clearing the two low bits keeps the read on a LONG boundary, for example 10 becomes 8.
  std::memcpy(&value, reinterpret_cast<const char*>(&state_) + (offset & ~3), sizeof value);
  return value;
}

// Takes one record per turn until the buffer is empty or a read fails. After a loss it only
// acquires the device and stores that result in status_; reading goes on at the next call.
void TCHJoystick::PollButtons() {
  for (;;) {
    joystick::ObjectData record;
    DWORD count = 1;
    HRESULT hr = device_.GetDeviceData(&record, count);
    if (hr == joystick::DIERR_INPUTLOST || hr == joystick::DIERR_NOTACQUIRED) {
      status_ = device_.Acquire();
      return;
    }
    // Only negative results are failures. DirectInput reports a buffer overflow with a success
    // code, so the record that came with it is still handled.
    if (hr < 0 || count == 0) return;
    auto at = [&](const std::vector<DiInstanceTracker>& list) {
      return std::find_if(list.begin(), list.end(),
                          [&](const DiInstanceTracker& t) { return t.stateOffset == static_cast<LONG>(record.dwOfs); });
    };
    // Without an axisCallback an axis record falls through to the button search.
    if (auto axis = at(axes_); axis != axes_.end() && axisCallback) {
      axisCallback(static_cast<int>(axis - axes_.begin()), static_cast<LONG>(record.dwData));
    } else if (auto button = at(buttons_); button != buttons_.end()) {
      int index = static_cast<int>(button - buttons_.begin());
      // DirectInput keeps a button's state in the low byte of the data, so the other bits are
      // masked out.
      bool pressed = (record.dwData & 0xFF) != 0;
      BroadcastButton(index, pressed);
      if (buttonCallback) buttonCallback(index, pressed);
    }
  }
}

void TCHJoystick::BroadcastButton(int button, bool pressed) {
  // Pulsing a manual-reset event releases the threads waiting at that moment and resets it, so a
  // thread that starts to wait later does not see this press. Index 1 is the second listed button.
  if (button == 1 && pressed && buttonEvent_) PulseEvent(buttonEvent_);
  TBtnMsg message{button, static_cast<std::uint8_t>(pressed ? 1 : 0), {}, GetTickCount()};
  TMailslotBroadcaster<TBtnMsg, 0>(kButtonMailslot).write(message);
}

/*
 * Turns a backend's raw joystick values into the state and change records of a game-controller
 * layer, where an object is known by its byte offset in JoyState2. The constructor fixes the list
 * of objects, and Acquire must succeed before anything can be read. Poll moves the backend's
 * changes, scaled, into a bounded buffer; GetDeviceData polls and then empties that buffer, while
 * GetDeviceState asks the backend for the current values directly. When the joystick is found
 * missing during a read, the device unacquires itself and must be acquired again.
 */
#include "joystick/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kernel/Clock.h"
#include "trace/Trace.h"

namespace joystick {
namespace {

struct AxisSlot {
  ObjectKind kind;
  DWORD offset;
  const char* name;
};

// The position in this table is the backend's axis index: raw axis 2 is the Z axis at offset 8.
// Reordering the rows would change which physical axis drives which field.
constexpr AxisSlot kAxisSlots[] = {
    {ObjectKind::XAxis, kOffsetX, "X Axis"},        {ObjectKind::YAxis, kOffsetY, "Y Axis"},
    {ObjectKind::ZAxis, kOffsetZ, "Z Axis"},        {ObjectKind::RxAxis, kOffsetRx, "X Rotation"},
    {ObjectKind::RyAxis, kOffsetRy, "Y Rotation"},  {ObjectKind::RzAxis, kOffsetRz, "Z Rotation"},
    {ObjectKind::Slider, kOffsetSlider0, "Slider"}, {ObjectKind::Slider, kOffsetSlider1, "Slider 2"},
};
constexpr int kMaxButtons = 128;
constexpr DWORD kPressed = 0x80;
constexpr DWORD kPovCentred = 0xFFFFFFFF;
constexpr DWORD kFullDeadZone = 10000;

}  // namespace

Device::Device(Backend& backend, RawDevice raw) : backend_(backend), raw_(std::move(raw)) {
  // Axes past the eighth get no object. Axes are added before buttons, so an axis has the same
  // index in objects_ as in the backend; GetDeviceState relies on this.
  int axes = std::min<int>(raw_.axes, std::size(kAxisSlots));
  for (int i = 0; i < axes; ++i) {
    objects_.push_back({kAxisSlots[i].kind, kAxisSlots[i].name, kAxisSlots[i].offset});
    axes_[kAxisSlots[i].offset] = {};
  }
  for (int i = 0; i < std::min(raw_.buttons, kMaxButtons); ++i)
    objects_.push_back({ObjectKind::Button, "Button " + std::to_string(i), kOffsetButton0 + static_cast<DWORD>(i)});
}

HRESULT Device::GetCapabilities(Capabilities& caps) {
  caps.attached = backend_.values(raw_.key).has_value();
  caps.axes = static_cast<int>(axes_.size());
  caps.buttons = std::min(raw_.buttons, kMaxButtons);
  caps.povs = std::min(raw_.hats, 4);
  return DI_OK;
}

const DeviceObject* Device::object(DWORD dataOffset) const {
  auto found = std::find_if(objects_.begin(), objects_.end(),
                            [dataOffset](const DeviceObject& o) { return o.dataOffset == dataOffset; });
  // The pointer leads into objects_, which does not change after construction. Only an object's
  // exact first byte matches, so offset 1 finds nothing.
  return found == objects_.end() ? nullptr : &*found;
}

HRESULT Device::SetBufferSize(DWORD records) {
  // Shrinking the buffer drops the newest records and keeps the oldest.
  bufferSize_ = records;
  while (buffer_.size() > bufferSize_) buffer_.pop_back();
  return DI_OK;
}

HRESULT Device::SetRange(DWORD dataOffset, LONG minimum, LONG maximum) {
  auto axis = axes_.find(dataOffset);
  if (axis == axes_.end()) return DIERR_OBJECTNOTFOUND;
  // Equal limits are allowed and make the axis report one constant value. A new range applies to
  // later scaling only; records already buffered keep their values.
  if (minimum > maximum) return DIERR_INVALIDPARAM;
  axis->second.minimum = minimum;
  axis->second.maximum = maximum;
  return DI_OK;
}

HRESULT Device::GetRange(DWORD dataOffset, LONG& minimum, LONG& maximum) const {
  auto axis = axes_.find(dataOffset);
  if (axis == axes_.end()) return DIERR_OBJECTNOTFOUND;
  minimum = axis->second.minimum;
  maximum = axis->second.maximum;
  return DI_OK;
}

HRESULT Device::SetDeadZone(DWORD dataOffset, DWORD deadZone) {
  auto axis = axes_.find(dataOffset);
  if (axis == axes_.end()) return DIERR_OBJECTNOTFOUND;
  if (deadZone > kFullDeadZone) return DIERR_INVALIDPARAM;
  axis->second.deadZone = deadZone;
  return DI_OK;
}

HRESULT Device::GetDeadZone(DWORD dataOffset, DWORD& deadZone) const {
  auto axis = axes_.find(dataOffset);
  if (axis == axes_.end()) return DIERR_OBJECTNOTFOUND;
  deadZone = axis->second.deadZone;
  return DI_OK;
}

// Linear over the range; inside the dead zone the centre, outside it rescaled to the whole half range.
LONG Device::scaled(DWORD dataOffset, int raw) const {
  // Throws std::out_of_range for an offset that is no axis, so callers must check first.
  const AxisSetting& axis = axes_.at(dataOffset);
  // Raw values reach 32767 above the centre and 32768 below it; the centre maps to the centre.
  double deviation = raw >= 0 ? raw / 32767.0 * 0.5 : raw / 32768.0 * 0.5;
  // The deviation runs from -0.5 to 0.5, so the dead zone is brought to that scale: 2000 becomes
  // 0.1. At the full 10000 it is 0.5, which covers every raw value in range, and the division by
  // zero below is not reached.
  double dead = 0.5 * axis.deadZone / kFullDeadZone;
  if (std::abs(deviation) <= dead) {
    deviation = 0;
  } else {
    // Starts from zero at the edge of the dead zone, so the value does not jump there. With a dead
    // zone of 0.1, a deviation of 0.3 becomes 0.2 / 0.4 * 0.5 = 0.25, which is 49151 in the range
    // 0 to 65535.
    deviation = std::copysign((std::abs(deviation) - dead) / (0.5 - dead) * 0.5, deviation);
  }
  // The width is computed in double because maximum - minimum can overflow a LONG. A centred axis
  // in the default range gives 32767.5, which rounds to 32768.
  return static_cast<LONG>(std::lround(axis.minimum + (deviation + 0.5) * (double(axis.maximum) - axis.minimum)));
}

HRESULT Device::Acquire() {
  if (!backend_.values(raw_.key)) return DIERR_INPUTLOST;
  // Skipped when already acquired, so a repeated Acquire loses no pending changes.
  if (!acquired_) backend_.takeChanges(raw_.key);  // changes made while not acquired are not seen
  acquired_ = true;
  return DI_OK;
}

HRESULT Device::Unacquire() {
  acquired_ = false;
  buffer_.clear();
  return DI_OK;
}

std::optional<RawValues> Device::readable(HRESULT& hr) {
  if (!acquired_) {
    hr = DIERR_NOTACQUIRED;
    return std::nullopt;
  }
  auto values = backend_.values(raw_.key);
  hr = values ? DI_OK : DIERR_INPUTLOST;
  // The loss is reported once as DIERR_INPUTLOST; later reads give DIERR_NOTACQUIRED until Acquire
  // succeeds. Records still in the buffer are discarded.
  if (!values) Unacquire();
  return values;
}

void Device::buffer(const RawChange& change) {
  // An axis index past the table gets an offset that no object has, and button 130 gets 48 + 130 =
  // 178, past the last button at 175. Both are dropped by the lookup that follows.
  const DWORD offset =
      change.isAxis
          ? (change.index < static_cast<int>(std::size(kAxisSlots)) ? kAxisSlots[change.index].offset : DWORD(~0u))
          : kOffsetButton0 + static_cast<DWORD>(change.index);
  if (!object(offset)) return;
  DWORD data = change.isAxis ? static_cast<DWORD>(scaled(offset, change.value)) : (change.value ? kPressed : 0);
  // Counted before the check for room, so a dropped change leaves a gap: with room for two
  // records, three changes followed by a read and a fourth change give numbers 1, 2 and 4.
  DWORD sequence = ++sequence_;
  // When full, the buffer keeps the old records and drops the new one. At the initial size of 0
  // there is no room at all, so a change to a known object counts as an overflow.
  if (buffer_.size() >= bufferSize_) {
    // Traced once per overflow; the flag is cleared when GetDeviceData reports it.
    if (!overflowed_)
      trace::printf("Joystick \"%s\": buffer of %u changes overflowed", raw_.productName.c_str(), bufferSize_);
    overflowed_ = true;
    return;
  }
  // The time is that of the transfer into the buffer, not of the movement itself.
  buffer_.push_back({offset, data, GetTickCount(), sequence});
}

HRESULT Device::Poll() {
  HRESULT hr;
  if (!readable(hr)) return hr;
  for (const RawChange& change : backend_.takeChanges(raw_.key)) buffer(change);
  return DI_OK;
}

HRESULT Device::GetDeviceState(JoyState2& state) {
  HRESULT hr;
  auto values = readable(hr);
  if (!values) return hr;
  std::memset(&state, 0, sizeof state);
  // RawValues carries no hat positions, so the four POVs are reported as centred.
  std::fill(std::begin(state.rgdwPOV), std::end(state.rgdwPOV), kPovCentred);
  auto* bytes = reinterpret_cast<BYTE*>(&state);
  for (const DeviceObject& o : objects_) {
    if (o.isAxis()) {
      // The loop variable is a reference into objects_, so its distance from the start is the axis
      // index. An axis the backend gives no value for reads as centred.
      auto index = static_cast<std::size_t>(&o - objects_.data());
      LONG value = scaled(o.dataOffset, index < values->axes.size() ? values->axes[index] : 0);
      std::memcpy(bytes + o.dataOffset, &value, sizeof value);
    } else {
      std::size_t index = o.dataOffset - kOffsetButton0;
      bytes[o.dataOffset] = index < values->buttons.size() && values->buttons[index] ? kPressed : 0;
    }
  }
  return DI_OK;
}

HRESULT Device::GetDeviceData(ObjectData* records, DWORD& count) {
  // Polls by itself, so a caller need not call Poll first. On failure count becomes 0 and records
  // is left untouched.
  if (HRESULT hr = Poll(); hr != DI_OK) {
    count = 0;
    return hr;
  }
  DWORD taken = 0;
  // The array needs room for count records. A count of 0 takes none but still polls and reports an
  // overflow.
  for (; taken < count && !buffer_.empty(); ++taken) {
    records[taken] = buffer_.front();
    buffer_.pop_front();
  }
  count = taken;
  // Reading the flag also clears it, so an overflow is reported by one call only. The records
  // taken in that call are valid all the same.
  return std::exchange(overflowed_, false) ? DI_BUFFEROVERFLOW : DI_OK;
}

}  // namespace joystick

#pragma once
// A joystick prepared for reading, in the manner of a game-controller layer: objects with their
// data offsets, ranges and dead zones, acquisition, polled state and a buffer of changes.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/WinTypes.h"
#include "joystick/Backend.h"
#include "joystick/JoyState.h"

namespace joystick {

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);

enum class ObjectKind { XAxis, YAxis, ZAxis, RxAxis, RyAxis, RzAxis, Slider, Button };

struct DeviceObject {
  ObjectKind kind;
  std::string name;
  DWORD dataOffset;
  bool isAxis() const { return kind != ObjectKind::Button; }
};

struct Capabilities {
  bool attached = false;
  int axes = 0;
  int buttons = 0;
  int povs = 0;
};

class Device {
 public:
  Device(Backend& backend, RawDevice raw);

  const std::string& productName() const { return raw_.productName; }
  HRESULT GetCapabilities(Capabilities& caps);
  // Axes in the backend's order: X, Y, Z, RX, RY, RZ, then two sliders; then the buttons.
  const std::vector<DeviceObject>& EnumObjects() const { return objects_; }

  HRESULT SetBufferSize(DWORD records);
  HRESULT SetRange(DWORD dataOffset, LONG minimum, LONG maximum);
  HRESULT GetRange(DWORD dataOffset, LONG& minimum, LONG& maximum) const;
  // Dead zones in 1/10000 of the half range.
  HRESULT SetDeadZone(DWORD dataOffset, DWORD deadZone);
  HRESULT GetDeadZone(DWORD dataOffset, DWORD& deadZone) const;

  HRESULT Acquire();
  HRESULT Unacquire();
  bool acquired() const { return acquired_; }
  // Takes the backend's changes into the buffer.
  HRESULT Poll();
  HRESULT GetDeviceState(JoyState2& state);
  // Takes up to `count` records from the buffer; `count` becomes the number taken.
  HRESULT GetDeviceData(ObjectData* records, DWORD& count);

 private:
  struct AxisSetting {
    LONG minimum = 0;
    LONG maximum = 65535;
    DWORD deadZone = 0;
  };

  // The backend's values while acquired and attached, else the failure.
  std::optional<RawValues> readable(HRESULT& hr);
  const DeviceObject* object(DWORD dataOffset) const;
  LONG scaled(DWORD dataOffset, int raw) const;
  void buffer(const RawChange& change);

  Backend& backend_;
  RawDevice raw_;
  std::vector<DeviceObject> objects_;
  std::map<DWORD, AxisSetting> axes_;
  std::deque<ObjectData> buffer_;
  DWORD bufferSize_ = 0;
  DWORD sequence_ = 0;
  bool acquired_ = false;
  bool overflowed_ = false;
};

// The game-controller layer over one backend: joysticks by product name, devices made from them.
class DirectInput {
 public:
  explicit DirectInput(Backend& backend) : backend_(backend) {}
  std::vector<RawDevice> EnumDevices() { return backend_.devices(); }
  Device CreateDevice(const RawDevice& device) { return Device(backend_, device); }

 private:
  Backend& backend_;
};

}  // namespace joystick

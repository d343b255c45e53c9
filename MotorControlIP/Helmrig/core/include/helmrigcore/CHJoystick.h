#pragma once
// The CH joystick: found by its product name, its axes and buttons at their state offsets,
// positions polled, button changes taken from the device's buffer and passed on to the motor
// control server through the button event and mailslot.
#include <functional>
#include <string>
#include <vector>

#include "joystick/Device.h"
#include "kernel/Handle.h"

struct DiInstanceTracker {
  joystick::DeviceObject object;
  LONG stateOffset;  // into JoyState2, -1 when unknown
};

class TCHJoystick {
 public:
  // Throws with the step's text when no usable CH joystick is attached.
  explicit TCHJoystick(joystick::Backend& backend);
  ~TCHJoystick();
  TCHJoystick(const TCHJoystick&) = delete;
  TCHJoystick& operator=(const TCHJoystick&) = delete;

  std::string GetProductName() const { return device_.productName(); }
  int GetAxisCount() const { return static_cast<int>(axes_.size()); }
  int GetButtonCount() const { return static_cast<int>(buttons_.size()); }
  void GetAxisRange(int axis, LONG& minimum, LONG& maximum);
  void SetAxisRange(int axis, LONG minimum, LONG maximum);
  double GetDeadZone(int axis);
  void SetDeadZone(int axis, double fraction);
  std::string GetAxisName(int axis) const;
  std::string GetButtonName(int button) const;
  // 0, with a trace line, when the device cannot be read.
  LONG GetAxisPosition(int axis);
  void PollButtons();
  void SetBufferSize(DWORD records);

  std::function<void(int axis, LONG value)> axisCallback;
  std::function<void(int button, bool pressed)> buttonCallback;
  HRESULT status() const { return status_; }

 private:
  HRESULT PollImmediateData();
  void BroadcastButton(int button, bool pressed);
  // Releases the device for a property change and takes it again if it was acquired.
  template <class Change>
  HRESULT whileReleased(Change change);

  HRESULT status_ = joystick::DI_OK;
  joystick::DirectInput input_;
  joystick::Device device_;
  joystick::JoyState2 state_{};
  HANDLE buttonEvent_ = nullptr;
  std::vector<DiInstanceTracker> axes_;
  std::vector<DiInstanceTracker> buttons_;
  std::vector<DiInstanceTracker> objects_;
};

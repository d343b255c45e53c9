#pragma once
// The three machine-wide events that keep joystick driving away from the axes a position
// move owns, and switch joystick driving on and off.
#include <string>

#include "kernel/Handle.h"

// Owns one named kernel object's handle.
class HandleOwner {
 public:
  explicit HandleOwner(HANDLE handle) : handle_(handle) {}
  ~HandleOwner();
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;

  HANDLE handle() const { return handle_; }
  bool IsSignalled() const;

 private:
  HANDLE handle_;
};

// A named event, created or opened. Throws "Error creating event %s: ErrCode(%d): %s".
class EventOwner : public HandleOwner {
 public:
  EventOwner(const std::string& name, bool manualReset, bool initialState);
  void Set();
  void Reset();
  void Pulse();
};

constexpr const char* kJoystickEnabledEvent = "RozuzIvaCM1";
constexpr const char* kPositionModeEvent = "RozuzIvaCM0Pos";
constexpr const char* kNoPositionModeEvent = "RozuzIvaCM0Neg";

// Joystick states.
enum { JoystickMayDrive = 0, JoystickBlocked = 1, JoystickDisabled = 2 };

class TMotorContention {
 public:
  TMotorContention(bool positionSide, bool autoClaim);

  bool MayMove();
  bool IsPositionModeActive() const { return positionMode_.IsSignalled(); }
  // 0, or -1 when it released the axes.
  int SetPositionModeActive(bool active);
  void SetJoystickEnabled(bool enable);
  int JoystickState();

 private:
  bool autoClaim_;
  bool positionSide_;
  EventOwner joystickEnabled_;
  EventOwner positionMode_;
  EventOwner noPositionMode_;
};

class TJoystickMotorContention : public TMotorContention {
 public:
  TJoystickMotorContention() : TMotorContention(false, false) {}
};

class TPositionModeContention : public TMotorContention {
 public:
  TPositionModeContention() : TMotorContention(true, true) {}
};

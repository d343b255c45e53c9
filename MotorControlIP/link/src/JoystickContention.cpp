/*
 * Settles between the joystick and position moves who may drive the motors, using named events
 * that other processes can open too. The joystick side may move while the joystick is enabled and
 * position mode is not claimed; the position side may move once it holds the claim, which MayMove
 * takes by itself when autoClaim_ is set. The initial states count only for whoever creates an
 * event first.
 */
#include "motorlink/JoystickContention.h"

#include <stdexcept>

#include "base/ErrorText.h"
#include "kernel/Synch.h"

namespace {

HANDLE createEvent(const std::string& name, bool manualReset, bool initialState) {
  HANDLE event = CreateEvent(nullptr, manualReset, initialState, name.c_str());
  if (!event) {
    DWORD error = GetLastError();
    throw std::runtime_error("Error creating event " + name + ": ErrCode(" + std::to_string(error) +
                             "): " + base::systemErrorText(error));
  }
  return event;
}

void check(BOOL done) {
  if (!done) throw std::runtime_error(base::systemErrorText(GetLastError()));
}

}  // namespace

HandleOwner::~HandleOwner() {
  if (handle_) CloseHandle(handle_);
}

// A wait of zero only tests the state; on the manual-reset events below it leaves the signal as it
// was.
bool HandleOwner::IsSignalled() const { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

EventOwner::EventOwner(const std::string& name, bool manualReset, bool initialState)
    : HandleOwner(createEvent(name, manualReset, initialState)) {}

void EventOwner::Set() { check(SetEvent(handle())); }
void EventOwner::Reset() { check(ResetEvent(handle())); }
void EventOwner::Pulse() { check(PulseEvent(handle())); }

TMotorContention::TMotorContention(bool positionSide, bool autoClaim)
    : autoClaim_(autoClaim),
      positionSide_(positionSide),
      joystickEnabled_(kJoystickEnabledEvent, true, true),
      positionMode_(kPositionModeEvent, true, false),
      noPositionMode_(kNoPositionModeEvent, true, true) {}

bool TMotorContention::MayMove() {
  if (!positionSide_) return joystickEnabled_.IsSignalled() && !positionMode_.IsSignalled();
  if (positionMode_.IsSignalled()) return true;
  if (!autoClaim_) return false;
  SetPositionModeActive(true);
  return true;
}

int TMotorContention::SetPositionModeActive(bool active) {
  bool claimed = positionMode_.IsSignalled();
  if (active && !claimed) {
    // Each change resets one event before it sets the other, so neither sequence passes through a
    // moment with both signalled. Only giving up a claim returns -1.
    noPositionMode_.Reset();
    positionMode_.Set();
  } else if (claimed && !active) {
    positionMode_.Reset();
    noPositionMode_.Set();
    return -1;
  }
  return 0;
}

void TMotorContention::SetJoystickEnabled(bool enable) {
  bool enabled = joystickEnabled_.IsSignalled();
  if (enabled && !enable) joystickEnabled_.Reset();
  if (!enabled && enable) joystickEnabled_.Set();
}

int TMotorContention::JoystickState() {
  if (!joystickEnabled_.IsSignalled()) return JoystickDisabled;
  // On a position side with autoClaim_ set, this question also claims position mode through
  // MayMove.
  return MayMove() ? JoystickMayDrive : JoystickBlocked;
}

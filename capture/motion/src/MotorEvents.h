#pragma once
// The panel's clients of the motor control's two outgoing interfaces: the motor events of the
// control, and the presses of the joystick's other buttons from its controller interface.
// What a handler throws is shown; a handler may replace its slot while it runs.
#include <functional>
#include <string>

#include "com/Dispatch.h"
#include "com/EventAdvice.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace vornmotion {

// One advise on one connection point of a source, left again by disconnect or destruction.
class EventConnection {
 public:
  void connect(IUnknown* source, const IID& iid, IUnknown* sink);
  void disconnect() { advice_.end(); }

 private:
  com::EventAdvice advice_;
};

class MotorEventSink : public com::Object<com::Dual<DIMotorControlXEvents>> {
 public:
  using Handler = std::function<void(const std::string& motorName, TxMotorNotify eventId)>;
  Handler onMotionComplete, onLimitSwitchHit, onJoystickButtonClicked, onMotorError;

  HRESULT OnMotorMotionComplete(BSTR MotorName, TxMotorNotify EventID) override;
  HRESULT OnMotorLimitSwitchHit(BSTR MotorName, TxMotorNotify EventID) override;
  HRESULT OnJoystickButtonClicked(BSTR MotorName, TxMotorNotify EventID) override;
  HRESULT OnMotorError(BSTR MotorName, TxMotorNotify EventID) override;
};

class ExtraButtonSink : public com::Object<com::Dual<DI_IPMotorConrolEvents>> {
 public:
  std::function<void(long button)> onExtraButtonPress;

  HRESULT OnExtraButtonPress(LONG Button, LONG TimeStamp) override;
};

}  // namespace vornmotion

/*
 * Passes the motor control's COM events on to replaceable handler functions. Sink methods convert
 * the motor name to a std::string and return S_OK whether or not a handler is set.
 */
#include "MotorEvents.h"

#include "ui/SlotGuard.h"

namespace vornmotion {
namespace {

template <class Handler, class... Arguments>
HRESULT deliver(const Handler& slot, const Arguments&... arguments) {
  // The handler is copied before the call, because it may replace its own slot while it runs and
  // would otherwise destroy the function being executed.
  if (const Handler handler = slot) ui::runGuarded([&] { handler(arguments...); });
  return S_OK;
}

std::string nameOf(BSTR name) { return std::string(com::view(name)); }

}  // namespace

void EventConnection::connect(IUnknown* source, const IID& iid, IUnknown* sink) {
  // The old advise ends before the new one starts, so one connection does not hold two.
  disconnect();
  advice_ = com::EventAdvice(source, iid, sink);
}

HRESULT MotorEventSink::OnMotorMotionComplete(BSTR MotorName, TxMotorNotify EventID) {
  return deliver(onMotionComplete, nameOf(MotorName), EventID);
}

HRESULT MotorEventSink::OnMotorLimitSwitchHit(BSTR MotorName, TxMotorNotify EventID) {
  return deliver(onLimitSwitchHit, nameOf(MotorName), EventID);
}

HRESULT MotorEventSink::OnJoystickButtonClicked(BSTR MotorName, TxMotorNotify EventID) {
  return deliver(onJoystickButtonClicked, nameOf(MotorName), EventID);
}

HRESULT MotorEventSink::OnMotorError(BSTR MotorName, TxMotorNotify EventID) {
  return deliver(onMotorError, nameOf(MotorName), EventID);
}

HRESULT ExtraButtonSink::OnExtraButtonPress(LONG Button, LONG) { return deliver(onExtraButtonPress, long{Button}); }

}  // namespace vornmotion

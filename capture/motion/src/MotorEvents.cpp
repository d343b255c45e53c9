#include "MotorEvents.h"

#include "ui/SlotGuard.h"

namespace vornmotion {
namespace {

template <class Handler, class... Arguments>
HRESULT deliver(const Handler& slot, const Arguments&... arguments) {
  if (const Handler handler = slot) ui::runGuarded([&] { handler(arguments...); });
  return S_OK;
}

std::string nameOf(BSTR name) { return std::string(com::view(name)); }

}  // namespace

void EventConnection::connect(IUnknown* source, const IID& iid, IUnknown* sink) {
  disconnect();
  com::ComPtr<IConnectionPointContainer> container;
  COM_CHECK(source->QueryInterface(IConnectionPointContainer::iid, container.outVoid()));
  com::ComPtr<IConnectionPoint> point;
  COM_CHECK(container->FindConnectionPoint(iid, point.out()));
  COM_CHECK(point->Advise(sink, &cookie_));
  point_ = point;
}

void EventConnection::disconnect() {
  if (point_) point_->Unadvise(cookie_);
  point_ = nullptr;
  cookie_ = 0;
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

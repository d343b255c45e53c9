/*
 * Forwards the detector events of a controller to handler slots, through a COM connection point.
 * connect subscribes this object and keeps the point and cookie that disconnect needs to end the
 * subscription. The event methods answer S_OK with or without a handler in the slot.
 */
#include "controllerclient/DetectorEventSink.h"

#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace controllerclient {
namespace {

// A handler may clear or replace its slot while it runs; what it throws is shown.
template <class Handler, class... Arguments>
void deliver(const Handler& slot, const Arguments&... arguments) {
  if (const Handler handler = slot) ui::runGuarded([&] { handler(arguments...); });
}

}  // namespace

HRESULT DetectorEventSink::OnReadComplete(LONG ResultCode, VARIANT Buffer, LONG ReadID) {
  deliver(onReadComplete, ResultCode, Buffer, ReadID);
  return S_OK;
}

HRESULT DetectorEventSink::OnSpectrumComplete() {
  deliver(onSpectrumComplete);
  return S_OK;
}

HRESULT DetectorEventSink::OnScanDetectorFailure() {
  deliver(onScanDetectorFailure);
  return S_OK;
}

HRESULT DetectorEventSink::OnHalfScanComplete(LONG HalfScanCount, VARIANT Buffer) {
  deliver(onHalfScanComplete, HalfScanCount, Buffer);
  return S_OK;
}

void DetectorEventSink::connect(ISpectrometerController* controller) {
  // One point and one cookie are kept, so an earlier subscription must end before the new cookie
  // overwrites its own.
  disconnect();
  com::ComPtr<IConnectionPointContainer> container;
  HRCHECK(controller->QueryInterface(IConnectionPointContainer::iid, container.outVoid()));
  if (!container) return;
  com::ComPtr<IConnectionPoint> point;
  HRCHECK(container->FindConnectionPoint(DIID_DIDetectorEvents, point.out()));
  // The point is kept only once Advise succeeds, so disconnect has nothing to end after a failed
  // attempt.
  if (point && SUCCEEDED(HRCHECK(point->Advise(static_cast<DIDetectorEvents*>(this), &cookie_)))) point_ = point;
}

void DetectorEventSink::disconnect() {
  if (point_) point_->Unadvise(cookie_);
  point_ = nullptr;
  cookie_ = 0;
}

}  // namespace controllerclient

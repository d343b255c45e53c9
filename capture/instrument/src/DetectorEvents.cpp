/*
 * Passes the controller's detector events on to handlers that can be set from outside, running
 * each one under a guard and returning S_OK to the controller either way. connect subscribes
 * through a COM connection point, and disconnect ends that subscription.
 */
#include "vorninstrument/DetectorEvents.h"

#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace vorninstrument {

HRESULT DetectorEvents::OnHalfScanComplete(LONG HalfScanCount, VARIANT Buffer) {
  // The handler is copied first, so it may replace or clear the member while it runs.
  if (const auto handler = onHalfScanComplete) ui::runGuarded([&] { handler(HalfScanCount, com::Variant(Buffer)); });
  return S_OK;
}

HRESULT DetectorEvents::OnSpectrumComplete() {
  if (const auto handler = onSpectrumComplete) ui::runGuarded(handler);
  return S_OK;
}

void DetectorEvents::connect(ISpectrometerController* controller) {
  disconnect();
  com::ComPtr<IConnectionPointContainer> container;
  HRCHECK(controller->QueryInterface(IConnectionPointContainer::iid, container.outVoid()));
  if (!container) return;
  com::ComPtr<IConnectionPoint> point;
  HRCHECK(container->FindConnectionPoint(DIID_DIDetectorEvents, point.out()));
  // point_ is set once Advise has succeeded, so disconnect never hands back a cookie that was not
  // granted.
  if (point && SUCCEEDED(HRCHECK(point->Advise(static_cast<DIDetectorEvents*>(this), &cookie_)))) point_ = point;
}

void DetectorEvents::disconnect() {
  if (point_) point_->Unadvise(cookie_);
  point_ = nullptr;
  cookie_ = 0;
}

}  // namespace vorninstrument

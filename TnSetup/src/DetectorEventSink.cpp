/*
 * Subscribes to a controller's detector events through its COM connection point and hands each
 * event to the matching callback. Callbacks may be left unset, and the event is then answered with
 * S_OK all the same. The connection point and its cookie belong together and are kept for
 * disconnect.
 */
#include "DetectorEventSink.h"

#include "ui/FailedCheck.h"

namespace setup {

HRESULT DetectorEventSink::OnReadComplete(LONG ResultCode, VARIANT Buffer, LONG ReadID) {
  if (onReadComplete) onReadComplete(ResultCode, Buffer, ReadID);
  return S_OK;
}

HRESULT DetectorEventSink::OnSpectrumComplete() {
  if (onSpectrumComplete) onSpectrumComplete();
  return S_OK;
}

HRESULT DetectorEventSink::OnScanDetectorFailure() {
  if (onScanDetectorFailure) onScanDetectorFailure();
  return S_OK;
}

void DetectorEventSink::connect(ISpectrometerController* controller) {
  // A sink holds one subscription at a time, so an earlier one is ended first.
  disconnect();
  com::ComPtr<IConnectionPointContainer> container;
  HRCHECK(controller->QueryInterface(IConnectionPointContainer::iid, container.outVoid()));
  if (!container) return;
  com::ComPtr<IConnectionPoint> point;
  HRCHECK(container->FindConnectionPoint(DIID_DIDetectorEvents, point.out()));
  // The point is kept only after Advise succeeded, so disconnect never passes Unadvise a cookie
  // that was not issued.
  if (point && SUCCEEDED(HRCHECK(point->Advise(static_cast<DIDetectorEvents*>(this), &cookie_)))) point_ = point;
}

void DetectorEventSink::disconnect() {
  if (point_) point_->Unadvise(cookie_);
  point_ = nullptr;
  cookie_ = 0;
}

}  // namespace setup

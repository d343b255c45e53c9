#pragma once
// A client of the controller's detector events: one handler slot per event that the client
// handles; an event without a handler is ignored, and what a handler throws is shown.
#include <functional>

#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"

namespace controllerclient {

class DetectorEventSink : public com::Object<com::Dual<DIDetectorEvents>> {
 public:
  std::function<void(LONG resultCode, const VARIANT& buffer, LONG readId)> onReadComplete;
  std::function<void()> onSpectrumComplete;
  std::function<void()> onScanDetectorFailure;
  std::function<void(LONG halfScanCount, const VARIANT& buffer)> onHalfScanComplete;

  HRESULT OnReadComplete(LONG ResultCode, VARIANT Buffer, LONG ReadID) override;
  HRESULT OnSpectrumComplete() override;
  HRESULT OnScanDetectorFailure() override;
  HRESULT OnHalfScanComplete(LONG HalfScanCount, VARIANT Buffer) override;

  // Connects to the controller's event source, leaving any earlier connection.
  void connect(ISpectrometerController* controller);
  void disconnect();

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace controllerclient

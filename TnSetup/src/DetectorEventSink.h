#pragma once
// The setup form's client of the controller's detector events: one handler slot per event
// that the form handles; an event without a handler is ignored.
#include <functional>

#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"

namespace setup {

class DetectorEventSink : public com::Object<com::Dual<DIDetectorEvents>> {
 public:
  std::function<void(LONG resultCode, const VARIANT& buffer, LONG readId)> onReadComplete;
  std::function<void()> onSpectrumComplete;
  std::function<void()> onScanDetectorFailure;

  HRESULT OnReadComplete(LONG ResultCode, VARIANT Buffer, LONG ReadID) override;
  HRESULT OnSpectrumComplete() override;
  HRESULT OnScanDetectorFailure() override;

  // Connects to the controller's event source, leaving any earlier connection.
  void connect(ISpectrometerController* controller);
  void disconnect();

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace setup

#pragma once
// A client of the controller's detector events: one handler a handled event, each run guarded.
#include <functional>

#include "com/Dispatch.h"
#include "com/Variant.h"
#include "interfaces/TarnexController.h"

namespace vorninstrument {

class DetectorEvents : public com::Object<com::Dual<DIDetectorEvents>> {
 public:
  std::function<void(long halfScanCount, const com::Variant& buffer)> onHalfScanComplete;
  std::function<void()> onSpectrumComplete;

  HRESULT OnHalfScanComplete(LONG HalfScanCount, VARIANT Buffer) override;
  HRESULT OnSpectrumComplete() override;

  // Connects to the controller's events, leaving any earlier connection.
  void connect(ISpectrometerController* controller);
  void disconnect();

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace vorninstrument

#pragma once
// The V1 curve manager of the V1 Curves page. This stand-in runs no test yet: it never
// reports one running and has no test set-up to load or store.
struct ISpectrometerController;

namespace setup {

class V1CurveManager {
 public:
  virtual ~V1CurveManager() = default;
  virtual bool IsTestRunning() const { return false; }
  virtual void LoadTestParameters(ISpectrometerController*) {}
};

}  // namespace setup

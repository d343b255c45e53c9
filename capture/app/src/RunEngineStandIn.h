#pragma once
// The run engine's place in the program until the run engine exists: runs are reported in the
// trace and not started.
#include "vorncore/RunEnginePort.h"

namespace vorncap {

class RunEngineStandIn final : public vorncore::RunEnginePort {
 public:
  void Run(const std::vector<com::Variant>& values) override;
  void AbortScan() override;
  bool AcquisitionActive() const override { return active_; }
  void AcquisitionActive(bool active) override { active_ = active; }

 private:
  bool active_ = false;
};

}  // namespace vorncap

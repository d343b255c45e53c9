#pragma once
// The run engine as the main window's state engine reaches it.
#include <functional>
#include <string>

#include "vorncore/RunEnginePort.h"
#include "vornrun/RunStart.h"

namespace vornrun {

class RunEngineService final : public vorncore::RunEnginePort {
 public:
  // `stateName` gives the state engine's state when "Run" arrives.
  RunEngineService(RunEngine& engine, RunStart& start, std::function<std::string()> stateName);

  // The first value is the run mode; missing, it runs every row.
  void Run(const std::vector<com::Variant>& values) override;
  void AbortScan() override { engine_.AbortScan(); }
  bool AcquisitionActive() const override { return engine_.state().AcquisitionActive; }
  void AcquisitionActive(bool active) override { engine_.state().AcquisitionActive = active; }

 private:
  RunEngine& engine_;
  RunStart& start_;
  std::function<std::string()> stateName_;
};

}  // namespace vornrun

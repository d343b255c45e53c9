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
  RunEngineService(RunSession& run, RunStart& start, std::function<std::string()> stateName);

  // The first value is the run mode; missing, it runs every row.
  void Run(const std::vector<com::Variant>& values) override;
  void AbortScan() override { run_.controls().AbortScan(); }
  bool AcquisitionActive() const override { return run_.state().AcquisitionActive; }
  void AcquisitionActive(bool active) override { run_.acquisitionActive(active); }

 private:
  RunSession& run_;
  RunStart& start_;
  std::function<std::string()> stateName_;
};

}  // namespace vornrun

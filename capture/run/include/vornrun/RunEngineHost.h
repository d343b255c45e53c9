#pragma once
// The run engine of the program's main window: made once the window's parts exist, and until
// then a run port that starts nothing.
#include <functional>
#include <memory>
#include <string>

#include "vornrun/RunEngineService.h"

namespace vornrun {

class RunEngineHost final : public vorncore::RunEnginePort {
 public:
  struct Window {
    RunPorts ports;
    std::function<void(const std::string& project, const std::string& experiment)> deleteSavedExperiments;
    // The state engine's state.
    std::function<std::string()> stateName;
  };

  RunEngineHost();
  ~RunEngineHost() override;

  void attach(Window window);
  // Null until attached.
  RunSession* session();

  void Run(const std::vector<com::Variant>& values) override;
  void AbortScan() override;
  bool AcquisitionActive() const override;
  void AcquisitionActive(bool active) override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vornrun

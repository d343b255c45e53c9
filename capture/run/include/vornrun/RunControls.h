#pragma once
// The buttons of a run: run, pause, rewind, the script's cancel and the abort of an accumulation.
#include <cstdint>

#include "vornrun/LivePolling.h"
#include "vornrun/RunPorts.h"

namespace vornrun {

class RunControls {
 public:
  RunControls(RunPorts ports, RunContext& run, LivePolling& polling);

  // A run button: the manual panels close, then the state engine runs in `mode`.
  void RunButton_Click(short mode);
  void PauseBtn_Click();
  void Rewind_Click();
  void ScriptObj_CancelScanRequest();
  void AbortScan();

 private:
  RunPorts ports_;
  RunContext& run_;
  LivePolling& polling_;
  std::uint64_t pauseStartedAt_ = 0;
};

}  // namespace vornrun

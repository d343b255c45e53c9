#pragma once
// Where the script object's and the spectrometer's events reach the run.
#include "vorncore/DocumentControlPort.h"
#include "vornrun/RunState.h"

namespace vornrun {

class RunEvents {
 public:
  RunEvents(vorncore::DocumentControlPort& document, RunState& state);

  // The document control's names are locked while a scan runs.
  void ScriptObj_onsetscanning(bool& sstate);
  void spectrometer_OnHalfScanComplete(long HalfScanCount);

 private:
  vorncore::DocumentControlPort& document_;
  RunState& state_;
};

}  // namespace vornrun

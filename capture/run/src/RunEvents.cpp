/*
 * Passes the scanning flag on to the three document locks and stores the half scan count, which
 * replaces the last one rather than adding to it.
 */
#include "vornrun/RunEvents.h"

namespace vornrun {

RunEvents::RunEvents(vorncore::DocumentControlPort& document, RunState& state) : document_(document), state_(state) {}

void RunEvents::ScriptObj_onsetscanning(bool& sstate) {
  document_.lockExpDesc(sstate);
  document_.lockExptTxt(sstate);
  document_.lockProjTxt(sstate);
}

void RunEvents::spectrometer_OnHalfScanComplete(long HalfScanCount) { state_.HalfScansDone = HalfScanCount; }

}  // namespace vornrun

/*
 * Answers the run, pause, stop and abort commands, mostly by setting flags in the run state that
 * the script walk reads. Rewind only asks for a stop, and the walk notices it between rows. A
 * pause holds the accumulation and moves the planned end time back by its own length. An abort
 * ends the accumulation, the etch and the timers before it lets the instrument go.
 */
#include "vornrun/RunControls.h"

#include "com/ComError.h"
#include "kernel/Clock.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vorncore/SharedModules.h"

namespace vornrun {

RunControls::RunControls(RunPorts ports, RunContext& run, LivePolling& polling)
    : ports_(ports), run_(run), polling_(polling) {}

void RunControls::RunButton_Click(short mode) {
  const std::pair<const char*, const char*> panels[] = {{"frmVornControlPnl", "mnuVornCntPnl"},
                                                        {"frmMotion", "mnuMotionPnl"}};
  // Each of the two panels is unchecked and unloaded only if it is open.
  for (const auto& [form, tool] : panels)
    if (vorncore::IsFormLoaded(form)) {
      ports_.window.setToolChecked(tool, false);
      ui::forms().unload(form);
    }
  ports_.window.stateEngine("Run", {com::Variant(mode)});
}

void RunControls::PauseBtn_Click() {
  auto& state = run_.state;
  auto& window = ports_.window;
  window.ScriptTab(2);
  ui::doEvents();
  const bool pressed = window.PauseBtnValue();
  if (state.AcquisitionActive) {
    COM_CHECK(run_.instrument.controller().PauseDataAccumulation(pressed ? VARIANT_TRUE : VARIANT_FALSE));
    state.RunPaused = pressed;
    if (!pressed) {
      window.setStatusText(1, "Running");
      // The clock counts milliseconds and TimeEnd days, so a pause of 8640000 ms adds 8640000 /
      // 86400000 = 0.1 day. The start of the pause was stored when the button went down.
      state.TimeEnd += static_cast<double>(kernel::clock().now() - pauseStartedAt_) / 86400000.0;
      if (state.nscansFncTis) {
        auto& viewer = ports_.viewer;
        const double evStep = viewer.EvStep().toDouble();
        const double width = viewer.WindowWidth().toDouble() + viewer.DetWidth().toDouble();
        state.nscans = vb::CLng(1000 * evStep * state.nscans / width / viewer.DwellMs().toDouble());
        // Cleared so that the end of a second pause does not work out the count again.
        state.nscansFncTis = false;
      }
      return;
    }
    window.setStatusText(1, "Paused");
    pauseStartedAt_ = kernel::clock().now();
  } else if (state.ScriptRunning) {
    // Between acquisitions there is nothing to hold on the controller, so just the flag is set,
    // and the end time is left alone.
    state.RunPaused = pressed;
    if (!pressed) return;
  } else {
    return;
  }
  // Reached only when a pause begins, as each way of ending one has returned above.
  if (ui::equalNoCase(ports_.viewer.Method().toString(), "Depth Profile"))
    ui::msgBox(
        "You may change etch time and/or number of cycles.  If an etch cycle is in progress, \r\n"
        "the Program will pause at the end of the current etch cycle.  \r\n"
        "Any number of changes in etch time may be entered during the experiment.\r\n"
        "No other change can be made.  Click on OK, enter changes and then click Pause to continue.");
}

void RunControls::Rewind_Click() { run_.state.StopRunRequested = true; }

void RunControls::ScriptObj_CancelScanRequest() {
  // Read first, because the steps below may change the answer.
  const bool accumulating = polling_.polling();
  run_.state.StopRunRequested = true;
  ports_.window.stateEngine("ScanComplete");
  if (accumulating) polling_.keepAborted();
  ports_.window.PauseBtnValue(false);
  // The pause ends with the run, or the interpreter would wait for ever.
  run_.state.RunPaused = false;
}

void RunControls::AbortScan() {
  auto& in = run_.instrument;
  auto& window = ports_.window;
  try {
    window.setStatusText(3, "");
    // No wait goes on after an abort, whether or not an accumulation was started.
    if (window.notices().waitingShown()) window.notices().closeWaiting();
    // Without a spectrometer the flags and timers stay as they are.
    if (!in.spectrometer) return;
    COM_CHECK(in.spectrometer->AbortAccumulation());
    // Ends the wait in which the script walk sits during an acquisition.
    run_.state.AcquisitionActive = false;
    window.UnScannedtimer(false);
    if (in.iongun) COM_CHECK(in.iongun->AbortEtch());
    window.ScannedTimer(false);
    polling_.ScannedTimer.setEnabled(false);
    polling_.UnScannedtimer.setEnabled(false);
    // Comes last, as the calls above still need the instrument's objects.
    in.release();
  } catch (const std::exception& error) {
    window.UnScannedtimer(false);
    polling_.UnScannedtimer.setEnabled(false);
    ui::msgBox("Error in Abort scan handler: " + std::to_string(errorNumber(error)) + "; " + errorText(error));
  }
}

}  // namespace vornrun

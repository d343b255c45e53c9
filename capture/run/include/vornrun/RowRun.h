#pragma once
// The run as a row runner sees it: the state to read, the few fields and flags a row sets, the
// window, the instrument and the wait under the row. The session owns the run behind it.
#include <cstddef>
#include <functional>

#include "vornrun/RunContext.h"

namespace vornrun {

class RowRun {
 public:
  explicit RowRun(RunContext& run) : run_(run) {}

  const RunState& state() const { return run_.state; }
  // The running line's scan count, dwell, times and etch adjustment.
  LineFields line() const { return lineFieldsOf(run_.state); }
  // The row's accumulation is under way; the run waits until it ends.
  void acquisitionStarted() const { run_.state.AcquisitionActive = true; }
  // The counts of a new accumulation: `points` zeros.
  void clearLiveBuffer(std::size_t points) const { run_.state.LiveBuffer.assign(points, 0); }
  // The script ends after this row.
  void stopScript() const {
    run_.state.StopRunRequested = true;
    run_.state.ScriptRunning = false;
  }
  // A nested run has ended; the script that started it runs on.
  void scriptRunsOn() const { run_.state.ScriptRunning = true; }
  void lastPositionEntry(bool last) const { run_.state.LastPositionEntry = last; }

  RunWindowPort& window() const { return run_.window; }
  Instrument& instrument() const { return run_.instrument; }
  void waitWhile(const std::function<bool()>& waiting) const { run_.waitWhile(waiting); }

 private:
  RunContext& run_;
};

}  // namespace vornrun

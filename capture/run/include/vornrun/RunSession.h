#pragma once
// The run of the main window: the one owner of the run's state and instrument, and of the parts
// that act on them (the interpreter, the buttons and the event sinks). The row runners made
// beside it see the run as a RowRun; everyone else reads the state or calls a narrow member.
#include <string>

#include "vornrun/InstrumentRoutines.h"
#include "vornrun/LivePolling.h"
#include "vornrun/RunControls.h"
#include "vornrun/RunEngine.h"
#include "vornrun/RunEvents.h"
#include "vornrun/RowRun.h"

namespace vornrun {
namespace testing {
class SessionSetUp;
}

class RunSession {
 public:
  RunSession(RunPorts ports, RowRunners& runners);

  const RunState& state() const { return context_.state; }
  // The fields of the running line that the script object writes.
  LineFields lineFields() { return lineFieldsOf(context_.state); }
  void acquisitionActive(bool active) { context_.state.AcquisitionActive = active; }
  // The function type of the row the run starts on, as the state engine's Run found it.
  void runKind(std::string kind) { context_.state.CurrentRunKind = std::move(kind); }

  RunEngine& interpreter() { return interpreter_; }
  RunControls& controls() { return controls_; }
  RunEvents& events() { return events_; }

  // For the row runners wired to this run.
  RowRun rowRun() { return RowRun(context_); }
  InstrumentRoutines& routines() { return routines_; }
  LivePolling& polling() { return polling_; }

 private:
  // The set-up of the tests and benchmarks (VornRunTesting).
  friend class testing::SessionSetUp;

  RunContext context_;
  InstrumentRoutines routines_;
  RunEvents events_;
  LivePolling polling_;
  RunControls controls_;
  RunEngine interpreter_;
};

}  // namespace vornrun

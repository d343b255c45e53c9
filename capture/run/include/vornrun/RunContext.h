#pragma once
// What the parts of the run engine share: the run state, the instrument references, the
// window, and the wait that serves the window's events while a run waits.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "vornrun/Instrument.h"
#include "vornrun/RunState.h"
#include "vornrun/RunWindowPort.h"

namespace dao {
class Recordset;
}

namespace vornrun {

struct RunContext {
  RunContext(RunWindowPort& window);

  RunWindowPort& window;
  RunState state;
  Instrument instrument;
  // Runs the waiting events, then waits for the next event or tick.
  std::function<void()> serveEvents;

  // Serves events while `waiting` holds; a tick every 100 ms of the clock wakes the wait.
  void waitWhile(const std::function<bool()>& waiting);
  // Serves events until the kernel clock has moved `milliseconds` on.
  void waitFor(std::uint64_t milliseconds);
};

// Reads a row set again and moves back to the same row, so edits made meanwhile count.
void reread(dao::Recordset& rs);

// Ends a run through its error path after the reason has been shown.
struct ScriptStopped : std::runtime_error {
  ScriptStopped() : std::runtime_error("") {}
};

// The error's number as Visual Basic shows it: its own number, or the HRESULT.
long errorNumber(const std::exception& error);
std::string errorText(const std::exception& error);

}  // namespace vornrun

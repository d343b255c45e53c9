#pragma once
// What a test or benchmark sets on a run before it starts and looks at afterwards, where the
// program has the window's buttons, the script object and its own instrument: the run's flags,
// the instrument's makers and references, and the serving of events while the run waits.
#include <functional>

#include "vornrun/RunSession.h"

namespace vornrun::testing {

class SessionSetUp {
 public:
  explicit SessionSetUp(RunSession& session) : context_(session.context_) {}

  RunState& state() { return context_.state; }
  Instrument& instrument() { return context_.instrument; }
  std::function<void()>& serveEvents() { return context_.serveEvents; }

 private:
  RunContext& context_;
};

}  // namespace vornrun::testing

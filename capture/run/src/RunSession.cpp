/*
 * Wires one run together over a shared context; polling_ reaches controls_ through a callback,
 * since controls_ is itself given polling_, and the callbacks hold this, so the session must stay
 * at its address.
 */
#include "vornrun/RunSession.h"

namespace vornrun {

RunSession::RunSession(RunPorts ports, RowRunners& runners)
    : context_(ports.window),
      routines_(context_),
      events_(ports.document, context_.state),
      polling_({context_, ports.viewer, ports.script, [this] { controls_.AbortScan(); },
                [this](long halfScans) { events_.spectrometer_OnHalfScanComplete(halfScans); }}),
      controls_(ports, context_, polling_),
      interpreter_(ports, runners, context_, routines_) {}

}  // namespace vornrun

/*
 * Builds the run engine for one window and passes the host's calls on to it. attach creates the
 * whole set of parts; until then session gives null, AcquisitionActive answers false and the other
 * calls do nothing.
 */
#include "vornrun/RunEngineHost.h"

#include "vornrun/AcquisitionRows.h"
#include "vornrun/PositionTableRun.h"

namespace vornrun {

// The rows are made after the run they work on; the run only keeps them.
struct RunEngineHost::Parts {
  explicit Parts(Window window)
      : run(window.ports, rows),
        positions(run, window.ports, rows),
        rows(run, window.ports.viewer, window.ports.script, positions),
        start({window.ports.script, window.ports.document, window.ports.viewer, window.ports.window,
               window.ports.databases, std::move(window.deleteSavedExperiments)},
              run),
        service(run, start, std::move(window.stateName)) {}

  // Members are built in this order, so run and positions receive a reference to rows before it
  // exists and must not call it while being constructed.
  RunSession run;
  PositionTableRun positions;
  AcquisitionRows rows;
  RunStart start;
  RunEngineService service;
};

RunEngineHost::RunEngineHost() = default;
RunEngineHost::~RunEngineHost() = default;

// A second attach builds the new parts before the old ones go, and pointers taken from session
// earlier then dangle.
void RunEngineHost::attach(Window window) { parts_ = std::make_unique<Parts>(std::move(window)); }

RunSession* RunEngineHost::session() { return parts_ ? &parts_->run : nullptr; }

void RunEngineHost::Run(const std::vector<com::Variant>& values) {
  if (parts_) parts_->service.Run(values);
}

void RunEngineHost::AbortScan() {
  if (parts_) parts_->service.AbortScan();
}

bool RunEngineHost::AcquisitionActive() const { return parts_ && parts_->service.AcquisitionActive(); }

void RunEngineHost::AcquisitionActive(bool active) {
  if (parts_) parts_->service.AcquisitionActive(active);
}

}  // namespace vornrun

/*
 * Takes run requests without starting anything: Run traces the first value, or 0 for none, and
 * AbortScan clears the active flag.
 */
#include "RunEngineStandIn.h"

#include "trace/Trace.h"

namespace vorncap {

void RunEngineStandIn::Run(const std::vector<com::Variant>& values) {
  trace::printf("Run requested with mode %s; no run engine is built in\n",
                values.empty() ? "0" : values.front().toString().c_str());
}

void RunEngineStandIn::AbortScan() { active_ = false; }

}  // namespace vorncap

/*
 * Starts a run in the state that stateName_ reports at the time of the call, with the first value
 * as the mode; a missing or empty first value, or none, gives mode 0.
 */
#include "vornrun/RunEngineService.h"

namespace vornrun {

RunEngineService::RunEngineService(RunSession& run, RunStart& start, std::function<std::string()> stateName)
    : run_(run), start_(start), stateName_(std::move(stateName)) {}

void RunEngineService::Run(const std::vector<com::Variant>& values) {
  const bool given = !values.empty() && !values.front().isMissing() && !values.front().isEmpty();
  start_.Run(stateName_(), given ? values.front().toShort() : 0);
}

}  // namespace vornrun

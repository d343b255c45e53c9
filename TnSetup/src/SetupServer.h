#pragma once
// The TarnexSetup component server; failures reach the caller as error information with the
// ProgID of the object's class as source.
#include "com/ComError.h"
#include "com/Module.h"
#include "interfaces/TarnexSetup.h"

namespace setup {

com::ServerModule& serverModule();

inline constexpr char kSetupModuleProgId[] = "TarnexSetup.SetupModule";
inline constexpr char kSimplexOptimizerProgId[] = "TarnexSetup.SimplexOptimizer";

}  // namespace setup

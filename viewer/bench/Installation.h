#pragma once
// An installation in the temporary machine root in use: the delivered program database, a
// workgroup account and its file, the libraries registered.
#include <stdexcept>

#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "schema/ProgramDatabases.h"
#include "serializetesting/TestWorkgroup.h"

namespace viewer::bench {

inline void install() {
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  serialize::installProgramDatabases(TARNEX_DATABASES);
  if (!serialize::test::installTestWorkgroup("bench", "bench"))
    throw std::runtime_error("the workgroup file is not installed");
}

}  // namespace viewer::bench

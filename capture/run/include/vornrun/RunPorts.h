#pragma once
// The program's parts a run works with.
#include "vorncore/DocumentControlPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"
#include "vornrun/RunWindowPort.h"

namespace vornrun {

struct RunPorts {
  RunWindowPort& window;
  vorncore::ViewerControlPort& viewer;
  vorncore::DocumentControlPort& document;
  vorncore::ScriptPort& script;
  vorncore::ProgramDatabases& databases;
};

}  // namespace vornrun

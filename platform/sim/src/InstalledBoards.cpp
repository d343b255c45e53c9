#include "sim/InstalledBoards.h"

#include "registry/Key.h"

namespace sim {

bool boardsSimulated() {
  try {
    auto parameters = registry::Key::open(HKEY_LOCAL_MACHINE, driverParametersKey);
    return parameters && parameters->readString(boardsValue) == simulatedBoards;
  } catch (const registry::RegistryError&) { return false; }
}

}  // namespace sim

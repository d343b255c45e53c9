/*
 * Holds the single server module and fills it with class entries as registration objects are
 * constructed.
 */
#include "ControllerModule.h"

namespace controller {

com::ServerModule& serverModule() {
  // Created on first use, so registrations in other source files can call this during static
  // initialization in whatever order they run.
  static com::ServerModule module({"TarnexController", LIBID_TarnexController, 1, 0}, {});
  return module;
}

// An unregistered class gives an empty string; it is static so that the returned reference stays
// valid.
const std::string& progIdOf(REFCLSID clsid) {
  static const std::string none;
  for (const auto& entry : serverModule().classes()) {
    if (entry.clsid == clsid) return entry.progId;
  }
  return none;
}

ClassRegistration::ClassRegistration(REFCLSID clsid, com::Creator create) {
  // A class id that is not in the table registers nothing and raises no error.
  for (const auto& decl : TarnexController_coclasses) {
    if (decl.clsid != clsid) continue;
    com::ClassEntry entry;
    entry.clsid = clsid;
    entry.progId = std::string("TarnexController.") + decl.name;
    entry.description = decl.helpString;
    entry.create = std::move(create);
    serverModule().addClass(std::move(entry));
  }
}

}  // namespace controller

TARNEX_SERVER_EXPORTS(controller::serverModule)

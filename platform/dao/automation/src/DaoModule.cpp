// The component server of the engine: DAO.DBEngine.36 and its registration.
#include "EngineObject.h"
#include "com/Module.h"

namespace daoauto {
namespace {

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"DAO", LIBID_DAO, 3, 6},
      {{CLSID_DBEngine, "DAO.DBEngine.36", DAO_coclasses[0].helpString, com::plainCreator<EngineObject>()}});
  return module;
}

// Created with the library, so that creation by ProgID finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace
}  // namespace daoauto

TARNEX_SERVER_EXPORTS(daoauto::serverModule)

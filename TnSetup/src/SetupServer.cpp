#include "SetupServer.h"

#include "SetupModuleImpl.h"
#include "SimplexOptimizerImpl.h"

namespace setup {
namespace {

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"TarnexSetup", LIBID_TarnexSetup, 1, 0},
      {{CLSID_SetupModule, kSetupModuleProgId, "Form/Controller to tune up Tarnex installation",
        com::aggregatableCreator<TSetupModuleImpl>()},
       {CLSID_SimplexOptimizer, kSimplexOptimizerProgId,
        "Calculator for minimizing a nonlinear function using the simplex method of Nelder and Smead",
        com::aggregatableCreator<TSimplexOptimizerImpl>()}});
  return module;
}

}  // namespace setup

TARNEX_SERVER_EXPORTS(setup::serverModule)

#include "XsectaModule.h"

#include "LookupImpl.h"
#include "ScofieldEntryImpl.h"
#include "ScofieldEntryRangeImpl.h"

namespace xsecta {
namespace {

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"Xsecta", LIBID_Xsecta, 1, 0},
      {{CLSID_Lookup, kLookupProgId,
        "Object that binds to a scofield table and enables lookups by line or by table index",
        com::aggregatableCreator<TLookupImpl>()},
       {CLSID_ScofieldEntry, kEntryProgId, "Unit that describes one XPS line",
        com::aggregatableCreator<TScofieldEntryImpl>()},
       {CLSID_ScofieldEntryRange, kRangeProgId, "A collection of scofield table entries",
        com::aggregatableCreator<TScofieldEntryRangeImpl>()}});
  return module;
}

}  // namespace xsecta

TARNEX_SERVER_EXPORTS(xsecta::serverModule)

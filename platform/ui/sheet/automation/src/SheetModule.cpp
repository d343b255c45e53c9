// The component server of the worksheet control: VCF150Ctl.F1Book and its registration.
#include "sheet/BookObject.h"
#include "com/Module.h"

namespace sheet {
namespace {

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"VCF150Ctl", LIBID_VCF150Ctl, 1, 0},
      {{CLSID_F1Book, kBookProgId, VCF150Ctl_coclasses[0].helpString, com::plainCreator<BookObject>()}});
  return module;
}

// Created with the library, so that creation by ProgID finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace
}  // namespace sheet

TARNEX_SERVER_EXPORTS(sheet::serverModule)

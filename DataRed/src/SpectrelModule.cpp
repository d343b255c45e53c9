/*
 * Joins the declared coclasses with the creators that classes hand in at load time, and keeps the
 * result in one server module, which also answers ProgID lookups.
 */
#include "SpectrelModule.h"

#include <map>

namespace spectrel {
namespace {

const com::CoclassDecl* declOf(REFCLSID clsid) {
  for (const auto& c : Spectrel_coclasses)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

}  // namespace

com::ServerModule& serverModule() {
  // Built on first use, because ClassRegistration objects in different source files call this
  // during static initialisation, whose order across files is not fixed.
  static com::ServerModule module({"Spectrel", LIBID_Spectrel, 1, 0}, {});
  return module;
}

const std::string& progIdOf(REFCLSID clsid) {
  // Static, so that the reference returned for an unknown class stays valid.
  static const std::string none;
  for (const auto& e : serverModule().classes())
    if (e.clsid == clsid) return e.progId;
  return none;
}

void registerClass(REFCLSID clsid, com::Creator create, REFCLSID registeredAs) {
  const com::CoclassDecl* decl = declOf(clsid);
  SPECTREL_CHECK(decl != nullptr);
  com::ClassEntry entry;
  entry.clsid = clsid;
  entry.create = std::move(create);
  entry.registeredAs = registeredAs;
  // Only a class registered under its own identity gets a ProgID and description; for an alias
  // progIdOf returns an empty string.
  if (registeredAs == GUID_NULL && decl) {
    entry.progId = std::string("Spectrel.") + decl->name;
    entry.description = decl->helpString;
  }
  serverModule().addClass(std::move(entry));
}

}  // namespace spectrel

TARNEX_SERVER_EXPORTS(spectrel::serverModule)

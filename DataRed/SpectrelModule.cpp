/*
 * Holds the server's class table and forwards the DLL entry points to it. registerClass() fills
 * the table with names and descriptions taken from Spectrel_coclasses, and progIdOf() reads it.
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
  // Built on the first call, so a static initializer in another source file can use it whatever
  // the order of initialization.
  static com::ServerModule module({"Spectrel", LIBID_Spectrel, 1, 0}, {});
  return module;
}

const std::string& progIdOf(REFCLSID clsid) {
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
  // A class registered under another class's id gets no ProgID here, so progIdOf() gives an empty
  // string for it.
  if (registeredAs == GUID_NULL && decl) {
    entry.progId = std::string("Spectrel.") + decl->name;
    entry.description = decl->helpString;
  }
  serverModule().addClass(std::move(entry));
}

}  // namespace spectrel

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return spectrel::serverModule().getClassObject(clsid, riid, ppv);
}

HRESULT DllCanUnloadNow() { return spectrel::serverModule().canUnloadNow(); }

HRESULT DllRegisterServer() {
  // The address of a function in this library serves to find the library's own path.
  return spectrel::serverModule().registerServer(com::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

HRESULT DllUnregisterServer() { return spectrel::serverModule().unregisterServer(); }
}

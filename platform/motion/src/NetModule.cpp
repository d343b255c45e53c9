// The component server of the communication server's class and its registration.
#include <mutex>

#include "NetObject.h"
#include "com/Module.h"

namespace motion {
namespace {

std::mutex creatorLock;
NetCreator creator;

HRESULT createNet(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  NetCreator first;
  {
    std::lock_guard guard(creatorLock);
    first = creator;
  }
  if (HRESULT hr = first ? first(riid, ppv) : S_FALSE; hr != S_FALSE) return hr;
  return com::plainCreator<NetObject>()(outer, riid, ppv);
}

com::ServerModule& serverModule() {
  static com::ServerModule module({"Com6srv", LIBID_Com6srv, 1, 0},
                                  {{CLSID_Net, "Com6srv.Net", Com6srv_coclasses[0].helpString, createNet}});
  return module;
}

// Created with the library, so that creation by class identifier finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

void setNetCreator(NetCreator next) {
  std::lock_guard guard(creatorLock);
  creator = std::move(next);
}

}  // namespace motion

TARNEX_SERVER_EXPORTS(motion::serverModule)

// The component server of the communication server's class and its registration.
#include <atomic>

#include "NetObject.h"
#include "com/Module.h"

namespace motion {
namespace {

std::atomic<HRESULT> creationResult = S_OK;

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"Com6srv", LIBID_Com6srv, 1, 0},
      {{CLSID_Net, "Com6srv.Net", Com6srv_coclasses[0].helpString,
        [create = com::plainCreator<NetObject>()](IUnknown* outer, REFIID riid, void** ppv) {
          if (ppv) *ppv = nullptr;
          if (HRESULT hr = creationResult; FAILED(hr)) return hr;
          return create(outer, riid, ppv);
        }}});
  return module;
}

// Created with the library, so that creation by class identifier finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

void setNetCreationResult(HRESULT result) { creationResult = result; }

}  // namespace motion

TARNEX_SERVER_EXPORTS(motion::serverModule)

#pragma once
// The Spectrel component server: its class objects, registration and error convention.
#include <type_traits>

#include "OwnedObject.h"
#include "interfaces/Spectrel.h"

namespace spectrel {

com::ServerModule& serverModule();

// The ProgID registered for a class ("Spectrel.Peak"), or empty when it has none.
const std::string& progIdOf(REFCLSID clsid);

enum class ClassKind { Owned, Plain };

void registerClass(REFCLSID clsid, com::Creator create, REFCLSID registeredAs);

// Registers the class object of T under clsid when the library loads.
template <class T>
struct ClassRegistration {
  ClassRegistration(REFCLSID clsid, ClassKind kind, REFCLSID registeredAs = GUID_NULL) {
    registerClass(clsid, creator(kind), registeredAs);
  }

 private:
  // Only the creator of the class's own kind can be instantiated: an owned class is abstract
  // outside CComOwnedObject.
  static com::Creator creator([[maybe_unused]] ClassKind kind) {
    if constexpr (std::is_base_of_v<OwnedObjectBase, T>) {
      SPECTREL_CHECK(kind == ClassKind::Owned);
      return &createOwned<T>;
    } else {
      SPECTREL_CHECK(kind == ClassKind::Plain);
      return com::aggregatableCreator<T>();
    }
  }
};

// Runs a member body under the library's error convention: messages reach the caller as
// error information of the interface iid with the class's ProgID as source.
template <class Body>
HRESULT guardedAs(REFIID iid, const std::string& progId, Body&& body) noexcept {
  return com::boundary(iid, progId, [&]() -> HRESULT {
    try {
      return body();
    } catch (const SpectrelArgumentError&) {
      SetErrorInfo(0, nullptr);
      return E_INVALIDARG;
    }
  });
}

template <class Body>
HRESULT guarded(REFIID iid, REFCLSID clsid, Body&& body) noexcept {
  return guardedAs(iid, progIdOf(clsid), std::forward<Body>(body));
}

// The library's error convention for a class registered as clsid, answered to the generated
// implementation bases.
template <const CLSID& clsid>
struct ReportsAs {
  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) noexcept {
    // Classes register when the library loads, before any of their members runs.
    static const std::string progId = progIdOf(clsid);
    return guardedAs(iid, progId, std::forward<Body>(body));
  }
};

}  // namespace spectrel

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

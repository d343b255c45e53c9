// A component library that the registration tests load only through its registration.
#include "TestObject.h"

namespace {

constexpr CLSID kTestServerClsid = com::makeGuid("6E0C2D71-5B3A-4F2E-8C19-7A4D3B2E9F10");

// Built on the first call and then shared by the three exported functions, so registration and
// object creation work from the same class list.
com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"TestServer", LIBID_TestLib, 1, 0},
      {{kTestServerClsid, "TestServer.Test", "Test Server Class", com::plainCreator<comtest::TestObject>()}});
  return module;
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return serverModule().getClassObject(clsid, riid, ppv);
}

HRESULT DllRegisterServer() {
  // The address of a function inside this library identifies the loaded file, so the library
  // records its own path without being told it.
  return serverModule().registerServer(com::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

HRESULT DllUnregisterServer() { return serverModule().unregisterServer(); }
}

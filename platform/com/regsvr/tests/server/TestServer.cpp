// A component library that the registration tests load only through its registration.
#include "comtesting/TestObject.h"

namespace {

constexpr CLSID kTestServerClsid = com::makeGuid("6E0C2D71-5B3A-4F2E-8C19-7A4D3B2E9F10");

com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"TestServer", LIBID_TestLib, 1, 0},
      {{kTestServerClsid, "TestServer.Test", "Test Server Class", com::plainCreator<comtest::TestObject>()}});
  return module;
}

}  // namespace

TARNEX_SERVER_EXPORTS(serverModule)

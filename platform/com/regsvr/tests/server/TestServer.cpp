// A component library that the registration tests load only through its registration; built
// a second time, with SECOND_SERVER, as TestServerTwo with a class of its own.
#include "comtesting/TestObject.h"

namespace {

#ifdef SECOND_SERVER
constexpr CLSID kTestServerClsid = com::makeGuid("6E0C2D71-5B3A-4F2E-8C19-7A4D3B2E9F11");
constexpr const char* kServerName = "TestServerTwo";
#else
constexpr CLSID kTestServerClsid = com::makeGuid("6E0C2D71-5B3A-4F2E-8C19-7A4D3B2E9F10");
constexpr const char* kServerName = "TestServer";
#endif

com::ServerModule& serverModule() {
  static com::ServerModule module({kServerName, LIBID_TestLib, 1, 0},
                                  {{kTestServerClsid, std::string(kServerName) + ".Test", "Test Server Class",
                                    com::plainCreator<comtest::TestObject>()}});
  return module;
}

}  // namespace

TARNEX_SERVER_EXPORTS(serverModule)

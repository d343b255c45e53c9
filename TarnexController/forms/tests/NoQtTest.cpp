/*
 * Runs ldd on the two controller libraries and checks that neither loads Qt, directly or through
 * another library.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string sharedLibrariesOf(const std::string& library) {
  std::unique_ptr<FILE, int (*)(FILE*)> ldd(popen(("ldd '" + library + "'").c_str(), "r"), pclose);
  std::string out;
  std::array<char, 512> chunk;
  while (ldd && fgets(chunk.data(), chunk.size(), ldd.get())) out += chunk.data();
  return out;
}

TEST(ControllerLibraries, LinkNoQt) {
  for (const char* library : {CONTROLLER_LIBRARY, CONTROLLER_CORE_LIBRARY}) {
    const std::string libraries = sharedLibrariesOf(library);
    // Guards the next check: if ldd failed, its empty output would contain no "libQt" either and
    // the test would pass for nothing.
    EXPECT_NE(libraries.find("libplatform_dialogs"), std::string::npos) << library << "\n" << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << library << "\n" << libraries;
  }
}

}  // namespace

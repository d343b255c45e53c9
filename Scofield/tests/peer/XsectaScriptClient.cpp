// A script client in its own process, without windows: knows the Scofield lookup only by its
// ProgID and its members by name. Reads a line of the table, then asks for the table through the
// dialog "Locate Scofield Table"; after each step it prints the display libraries it has loaded and
// where the form's module was loaded from ("none").
#include <cstdio>

#include "com/Com.h"
#include "testing/DisplayStack.h"

namespace {

void printLoaded(const char* step) {
  const std::string module = testing::loadedLibraryPath("libXsectaSearchWindow.so");
  std::printf("%s: display libraries: %s, form module: %s\n", step, testing::loadedDisplayLibraries().c_str(),
              module.empty() ? "none" : module.c_str());
}

}  // namespace

int main() {
  try {
    auto lookup = com::createObject<IDispatch>("Xsecta.Lookup");
    com::Variant entry = com::getProperty(lookup.get(), "Item", {"Au 4f7"});
    std::printf("Au 4f7 at %.2f eV\n", com::getProperty(entry.pdispVal, "Energy").toDouble());
    printLoaded("read");
    const bool loaded = com::callMethod(lookup.get(), "UISearchAndLoad").toBool();
    std::printf("UISearchAndLoad: %s\n", loaded ? "True" : "False");
    printLoaded("asked");
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
}

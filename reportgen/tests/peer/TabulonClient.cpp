// A script client in its own process, without windows: knows the report generator and the column
// tags only by their ProgIDs and their members by name. Calls Execute with Nothing, then with the
// column tags for a depth profile, and prints "done" or the error's source and text, one a line;
// then the tag of column 9 and the column of "adjcs". Exits with 1 when it cannot make the objects.
#include <cstdio>

#include "com/Com.h"
#include "com/Module.h"

int main() {
  try {
    auto generator = com::createObject<IDispatch>("Tabulon.Generator");
    auto tags = com::createObject<IDispatch>("Tabulon.ColHeaderTags");
    for (IDispatch* dp : {static_cast<IDispatch*>(nullptr), tags.get()}) {
      VARIANT byRef;
      byRef.vt = VT_BYREF | VT_DISPATCH;
      byRef.ppdispVal = &dp;
      try {
        com::callMethod(generator.get(), "Execute", {com::Variant(byRef)});
        std::printf("done\n");
      } catch (const com::ComError& e) { std::printf("%s|%s\n", e.source().c_str(), e.description().c_str()); }
    }
    std::printf("%s %s\n", com::getProperty(tags.get(), "colTag", {com::Variant(9)}).toString().c_str(),
                com::getProperty(tags.get(), "colNum", {com::Variant("adjcs")}).toString().c_str());
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s", e.description().c_str());
    return 1;
  }
}

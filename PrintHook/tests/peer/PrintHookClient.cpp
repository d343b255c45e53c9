// A script client in its own process, without windows: knows the print hook only by its ProgID
// and Run only by name. Calls Run with Nothing for both controls, then with the hook itself for
// both, and prints each error's source and text, one a line; exits with 1 when it cannot make
// the hook.
#include <cstdio>

#include "com/Com.h"

namespace {

void run(IDispatch* hook, IDispatch* controls) {
  try {
    com::callMethod(hook, "Run", {com::Variant(controls), com::Variant(controls)});
    std::printf("done\n");
  } catch (const com::ComError& e) { std::printf("%s|%s\n", e.source().c_str(), e.description().c_str()); }
}

}  // namespace

int main() {
  try {
    auto hook = com::createObject<IDispatch>("PlotwisePrintHook.FormHelper");
    run(hook.get(), nullptr);
    run(hook.get(), hook.get());
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s", e.description().c_str());
    return 1;
  }
}

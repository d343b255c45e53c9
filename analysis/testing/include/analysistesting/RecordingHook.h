#pragma once
// A stand-in for the print layout designer: registered under "PlotwisePrintHook.FormHelper" in
// the machine root in use while it lives, it keeps what each Run was given, by reference or not.
#include <memory>
#include <vector>

#include "com/Com.h"
#include "com/Module.h"

namespace analysis::testing {

class RecordingHook {
 public:
  struct Call {
    std::vector<VARTYPE> types;
    std::vector<IDispatch*> objects;  // the objects given, by reference or not
  };

  RecordingHook();
  ~RecordingHook();

  static const std::vector<Call>& calls();

 private:
  std::unique_ptr<com::ServerModule> module_;
};

}  // namespace analysis::testing

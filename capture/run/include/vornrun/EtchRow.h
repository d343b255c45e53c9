#pragma once
// An Etch row of a script: the ion gun on for a time counted down by the etch timer, the R axis
// turning meanwhile when asked, stopped and resumed around the operator's pause.
#include <functional>
#include <string>

#include "vornrun/InstrumentRoutines.h"
#include "vornrun/RAxisTurn.h"

namespace vornrun {

class EtchRow {
 public:
  // One per interpreter call: the rotation choice carries from one Etch row to the next.
  EtchRow(RunContext& run, InstrumentRoutines& routines);

  // `timeValue` and `rotationValue` are the row's values 1 and 2; `storedTime` reads value 1
  // again from the stored row when an etch resumes. Throws to end the run through its error path.
  void run(const std::string& timeValue, const std::string& rotationValue,
           const std::function<std::string()>& storedTime);

  bool EtchRotationRequested = false;
  long EtchTotalSeconds = 0;

 private:
  void armRotation(long seconds);
  void countDown(const std::function<std::string()>& storedTime);
  // False when the etch is over or stopped instead.
  bool resume(const std::function<std::string()>& storedTime);
  void stopTimer();

  RunContext& run_;
  InstrumentRoutines& routines_;
  RAxisTurn turn_;
};

}  // namespace vornrun

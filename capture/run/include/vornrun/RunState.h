#pragma once
// The run's flags and fields, shared by the interpreter, the run control, the polling of an
// accumulation and the script object (which writes the fields of the running line by name).
#include <cstdint>
#include <string>
#include <vector>

#include "com/Unknown.h"

namespace vornrun {

struct RunState {
  bool AcquisitionActive = false;
  bool StopRunRequested = false;
  bool ScriptRunning = false;
  bool RunPaused = false;
  // Set by a position-table run when its last position is taken.
  bool LastPositionEntry = false;
  // Why the controller ended an accumulation of this run early; the run's end leaves it in status panel 1.
  std::string AccumulationFailure;

  long nscans = 0;
  // nscans holds seconds entered during a pause, to be made a scan count on resume.
  bool nscansFncTis = false;
  long TotalDwell = 0;
  DATE ElapseTime = 0;
  DATE TimeEnd = 0;
  double AdjEtchSec = 0;
  long HalfScansDone = 0;
  // The counts of the running accumulation, as the controller hands them over.
  std::vector<long> LiveBuffer;

  // The function type of the row a run starts on ("MRS" for the region rows).
  std::string CurrentRunKind;
  std::string ActiveRecipeName;
  std::string RunProjectName;
  std::string RunExperimentName;
  std::string RunComment;
  std::string RunRecipeName;
  std::string RunOperator;
};

// The fields of the running line that the script object reads and writes by name.
struct LineFields {
  long& nscans;
  bool& nscansFncTis;
  long& TotalDwell;
  DATE& ElapseTime;
  DATE& TimeEnd;
  double& AdjEtchSec;
};

inline LineFields lineFieldsOf(RunState& state) {
  return {state.nscans, state.nscansFncTis, state.TotalDwell, state.ElapseTime, state.TimeEnd, state.AdjEtchSec};
}

}  // namespace vornrun

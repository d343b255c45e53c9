#pragma once
// The run engine of the main window: the interpreter that walks a script's rows against the
// instrument, and the run control around it (start, pause, rewind, cancel, abort).
#include <memory>
#include <string>
#include <vector>

#include "vorncore/DocumentControlPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"
#include "vornrun/EtchRow.h"
#include "vornrun/InstrumentRoutines.h"
#include "vornrun/LivePolling.h"
#include "vornrun/RowRunners.h"

namespace vornrun {

struct RunPorts {
  RunWindowPort& window;
  vorncore::ViewerControlPort& viewer;
  vorncore::DocumentControlPort& document;
  vorncore::ScriptPort& script;
  vorncore::ProgramDatabases& databases;
};

class RunEngine {
 public:
  RunEngine(RunPorts ports, RowRunners& runners);

  RunContext& run() { return run_; }
  RunState& state() { return run_.state; }
  InstrumentRoutines& routines() { return routines_; }
  LivePolling& polling() { return polling_; }

  // Walks the rows of script `sName` of project `pname` in `db` from the 0-based row `frec`;
  // returns when the walk is over, having reported any failure itself. A `head` other than 0
  // takes the rows of that script head alone: working copies of one recipe share its names.
  void RunScan(dao::Database& db, const std::string& pname, const std::string& sName, long frec, bool reinterant,
               bool RunOneLine, long head = 0);
  // Runs the Last Run copy: mode 0 all rows, 1 the grid's current row, 2 from it to the end.
  void StartRun(short mode);

  // A run button: the manual panels close, then the state engine runs in `mode`.
  void RunButton_Click(short mode);
  void PauseBtn_Click();
  void Rewind_Click();
  void ScriptObj_CancelScanRequest();
  void ScriptObj_onsetscanning(bool& sstate);
  void spectrometer_OnHalfScanComplete(long HalfScanCount);
  void AbortScan();

 private:
  class Walk;

  RunPorts ports_;
  RowRunners& runners_;
  RunContext run_;
  InstrumentRoutines routines_;
  LivePolling polling_;
  std::uint64_t pauseStartedAt_ = 0;
};

}  // namespace vornrun

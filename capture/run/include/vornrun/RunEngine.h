#pragma once
// The interpreter of the main window's runs: walks a script's rows against the instrument.
#include <memory>
#include <string>
#include <vector>

#include "vornrun/InstrumentRoutines.h"
#include "vornrun/RowRunners.h"
#include "vornrun/RunPorts.h"

namespace vornrun {

class RunEngine {
 public:
  RunEngine(RunPorts ports, RowRunners& runners, RunContext& run, InstrumentRoutines& routines);

  // Walks the rows of script `sName` of project `pname` in `db` from the 0-based row `frec`;
  // returns when the walk is over, having reported any failure itself. A `head` other than 0
  // takes the rows of that script head alone: working copies of one recipe share its names.
  void RunScan(dao::Database& db, const std::string& pname, const std::string& sName, long frec, bool reinterant,
               bool RunOneLine, long head = 0);
  // Runs the Last Run copy: mode 0 all rows, 1 the grid's current row, 2 from it to the end.
  void StartRun(short mode);

 private:
  class Walk;

  RunPorts ports_;
  RowRunners& runners_;
  RunContext& run_;
  InstrumentRoutines& routines_;
};

}  // namespace vornrun

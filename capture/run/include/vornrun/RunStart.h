#pragma once
// The state engine's "Run": the checks before a run (no run under way, usable names, what an
// "Over Write" would delete), the Last Run copy made from the copy shown, and the run.
#include <functional>
#include <string>
#include <vector>

#include "vornrun/RunSession.h"

namespace vornrun {

struct RunStartParts {
  vorncore::ScriptPort& script;
  vorncore::DocumentControlPort& documents;
  vorncore::ViewerControlPort& viewer;
  RunWindowPort& window;
  vorncore::ProgramDatabases& databases;
  // Removes the script copies saved with an experiment's earlier results.
  std::function<void(const std::string& project, const std::string& experiment)> deleteSavedExperiments;
};

class RunStart {
 public:
  RunStart(RunStartParts parts, RunSession& run);

  // Handles "Run" in the state named ("ScriptEditing", "QuickMode" or "LastRunMode").
  void Run(const std::string& state, short RunStartMode);

 private:
  // False when the action stops.
  bool checkNames(bool quickMode);
  bool singleOverwriteCheck();
  bool positionOverwriteCheck();
  bool quickOverwriteCheck();
  // Deletes the capture results of the experiment shown and starts its new document.
  bool replaceDocument();
  void handOver(const std::string& state, short mode);

  RunStartParts parts_;
  RunSession& run_;
  std::vector<long> positions_;
};

// "Unscanned", "Survey", "ResHi" and "HiSen" run as "MRS"; other types as they are.
std::string RunKindOf(const std::string& funcType);

}  // namespace vornrun

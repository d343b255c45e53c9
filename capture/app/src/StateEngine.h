#pragma once
// The main window's script mode: one state name, changed only by text actions. It decides which
// working copy the grid shows, which run and edit controls show, which project database is
// current and which document the document control holds, and it tidies up after a run.
#include <string>
#include <vector>

#include "com/Variant.h"
#include "vorncore/DocumentControlPort.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/RunEnginePort.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"

namespace vorncap {

struct StateEngineParts {
  vorncore::ScriptPort& script;
  vorncore::MainWindowPort& window;
  vorncore::DocumentControlPort& documents;
  vorncore::ViewerControlPort& viewer;
  vorncore::RunEnginePort& run;
  vorncore::ProgramDatabases& databases;
};

class StateEngine {
 public:
  using Values = std::vector<com::Variant>;

  explicit StateEngine(StateEngineParts parts) : parts_(std::move(parts)) {}

  // Names of states and actions compare without regard to case; up to four values.
  void StateEng(const std::string& action, const Values& values = {});

  const std::string& MainWindowState() const { return state_; }
  void MainWindowState(std::string state) { state_ = std::move(state); }

 private:
  struct Transition;
  static const Transition kTransitions[];

  void enter(const std::string& state);
  void init(const Values&);
  void noScriptEntry(const Values&);
  void enterScriptEditing(const Values&) { enter("ScriptEditing"); }
  void enterLastRunMode(const Values&) { enter("LastRunMode"); }
  void enterQuickMode(const Values&) { enter("QuickMode"); }
  void loadFromNoScript(const Values& values);
  void loadFromRunModes(const Values& values);
  void unloadScript(const Values&);
  void normalEntry(const Values&);
  void lastRunEntry(const Values&);
  void quickEntry(const Values&);
  void loadNewScript(const Values& values);
  void renameNormal(const Values& values) { rename("Normal", values); }
  void renameLastRun(const Values& values) { rename("Last Run", values); }
  void run(const Values& values);
  void tidyUpAfterLastRun(const Values&);
  void tidyUpAfterRun(const Values&);

  void rename(const std::string& type, const Values& values);
  // The document of the copy's last scan, or a new one when `always` or none exists.
  void showScanDocument(const std::string& newProject, const std::string& comment, bool always);
  bool saveChangedDocument();
  void selectInTree(bool lastRun);
  void runButtonTail();
  void hideDatasets(bool bindings);

  StateEngineParts parts_;
  std::string state_ = "Init";
};

}  // namespace vorncap

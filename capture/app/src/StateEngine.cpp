/*
 * Moves the main window between its script modes with a table that pairs the current state and an
 * action with a step. Actions come in through StateEng, and a step that changes mode usually calls
 * enter(), which sends "Enter" back through StateEng so that the new mode sets up its controls.
 * The steps share state_ and act on the script, viewer, documents, window and run through parts_.
 * The script's scan flag cuts across the modes: while it is set, the entry and load steps leave
 * the open project and document alone.
 */
#include "StateEngine.h"

#include "IgnoringErrors.h"
#include "com/Dispatch.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Strings.h"

namespace vorncap {
namespace {

// An index beyond the end and a missing, null or empty value all give empty text, so a step can
// read its arguments without counting them.
std::string textOf(const StateEngine::Values& values, size_t index) {
  if (index >= values.size()) return {};
  const com::Variant& value = values[index];
  if (value.isMissing() || value.isNull() || value.isEmpty()) return {};
  return value.toString();
}

bool flagOf(const StateEngine::Values& values, size_t index) {
  return index < values.size() && !values[index].isMissing() && !values[index].isNull() && values[index].toBool();
}

com::ComPtr<IDispatch> objectOf(const com::Variant& value) {
  return value.type() == VT_DISPATCH ? com::ComPtr<IDispatch>(value.pdispVal) : nullptr;
}

}  // namespace

struct StateEngine::Transition {
  const char* state;
  const char* action;
  void (StateEngine::*step)(const Values&);
};

// Searched from the top without regard to case. A pair that is not listed for a listed state does
// nothing: "UnloadScript" in QuickMode is ignored.
const StateEngine::Transition StateEngine::kTransitions[] = {
    {"NoScript", "Enter", &StateEngine::noScriptEntry},
    {"NoScript", "NormalBtn", &StateEngine::enterScriptEditing},
    {"NoScript", "LoadScript", &StateEngine::enterScriptEditing},
    {"NoScript", "LastRunBtn", &StateEngine::enterLastRunMode},
    {"NoScript", "QuickBtn", &StateEngine::enterQuickMode},
    {"NoScript", "LoadNewScript", &StateEngine::loadFromNoScript},
    {"ScriptEditing", "Enter", &StateEngine::normalEntry},
    {"ScriptEditing", "LoadNewScript", &StateEngine::loadNewScript},
    {"ScriptEditing", "NameChange", &StateEngine::renameNormal},
    {"ScriptEditing", "Run", &StateEngine::run},
    {"ScriptEditing", "ScanComplete", &StateEngine::tidyUpAfterRun},
    {"ScriptEditing", "UnloadScript", &StateEngine::unloadScript},
    {"ScriptEditing", "LastRunBtn", &StateEngine::enterLastRunMode},
    {"ScriptEditing", "QuickBtn", &StateEngine::enterQuickMode},
    {"QuickMode", "Enter", &StateEngine::quickEntry},
    {"QuickMode", "LoadNewScript", &StateEngine::loadFromRunModes},
    {"QuickMode", "Run", &StateEngine::run},
    {"QuickMode", "ScanComplete", &StateEngine::tidyUpAfterRun},
    {"QuickMode", "NormalBtn", &StateEngine::enterScriptEditing},
    {"QuickMode", "LastRunBtn", &StateEngine::enterLastRunMode},
    {"LastRunMode", "Enter", &StateEngine::lastRunEntry},
    {"LastRunMode", "LoadNewScript", &StateEngine::loadFromRunModes},
    {"LastRunMode", "NameChange", &StateEngine::renameLastRun},
    {"LastRunMode", "Run", &StateEngine::run},
    {"LastRunMode", "ScanComplete", &StateEngine::tidyUpAfterLastRun},
    {"LastRunMode", "NormalBtn", &StateEngine::enterScriptEditing},
    {"LastRunMode", "QuickBtn", &StateEngine::enterQuickMode},
};

void StateEngine::StateEng(const std::string& action, const Values& values) {
  if (ui::equalNoCase(action, "Init")) state_ = "Init";
  // In Init any action runs init(), whatever its name. init() leaves this state through enter(),
  // which changes state_ before calling back, so the call does not recurse without end.
  if (ui::equalNoCase(state_, "Init")) return init(values);
  bool known = false;
  for (const Transition& transition : kTransitions) {
    if (!ui::equalNoCase(state_, transition.state)) continue;
    known = true;
    if (ui::equalNoCase(action, transition.action)) return (this->*transition.step)(values);
  }
  if (known) return;
  // Reached when state_ is in no row of the table: the action is dropped and the engine falls back
  // to NoScript without running its Enter step.
  parts_.script.ScriptState(false);
  state_ = "NoScript";
}

// state_ is set first because StateEng looks up "Enter" under the new state; in the other order
// the old state's entry step would run.
void StateEngine::enter(const std::string& state) {
  state_ = state;
  StateEng("Enter", Values(4, com::Variant::missing()));
}

void StateEngine::init(const Values&) {
  parts_.script.ScriptState(false);
  enter(parts_.script.normalExist() ? "ScriptEditing" : "NoScript");
}

void StateEngine::noScriptEntry(const Values&) {
  parts_.script.ScriptState(false);
  parts_.script.setScanning(false);
}

// Sets state_ directly instead of calling enter(), so normalEntry does not first load the last
// script, which is about to be replaced. The same action, sent again, then finds loadNewScript.
void StateEngine::loadFromNoScript(const Values& values) {
  state_ = "ScriptEditing";
  StateEng("LoadNewScript", values);
}

// Here enter() is used, so normalEntry brings back the last normal script before the new one is
// loaded over it.
void StateEngine::loadFromRunModes(const Values& values) {
  enter("ScriptEditing");
  parts_.window.ScriptTab(1);
  StateEng("LoadNewScript", values);
}

// Changes state_ without the Enter step, so the scanning flag that noScriptEntry would clear is
// left as it is.
void StateEngine::unloadScript(const Values&) {
  parts_.script.ScriptState(false);
  state_ = "NoScript";
}

// While a run goes on the database and document stay as the run left them: only the copy is shown.
void StateEngine::normalEntry(const Values&) {
  auto& script = parts_.script;
  const std::string path = script.lastNormalProject();
  if (path.empty()) {
    script.EditingControl(false);
    return runButtonTail();
  }
  const bool running = script.inScan();
  if (!running) parts_.window.LoadProject(path);
  script.loadLast();
  selectInTree(false);
  if (!running) showScanDocument("NewProject", "New Comment", false);
  script.EditingControl(true);
  runButtonTail();
}

// The controls are shown only when the script names a database and lastRunProject gives a path.
// The launch controls follow that result rather than the scan flag, so runButtonTail does not fit
// here.
void StateEngine::lastRunEntry(const Values&) {
  auto& script = parts_.script;
  script.loadLastRun();
  std::string database, project, experiment, saved;
  script.GetLastRunScripDetails(database, project, experiment, saved);
  std::string path;
  if (!database.empty()) {
    parts_.window.setTreeProject(saved, project, experiment);
    path = script.lastRunProject();
  }
  const bool shown = !path.empty();
  if (shown && !script.inScan()) parts_.window.LoadProject(path);
  script.EditingControl(shown);
  script.LaunchControls(shown);
  script.ScanControls(script.inScan());
}

// During a scan just the quick script, the run buttons and the list change. Otherwise a changed
// document is saved first, since a temporary one takes its place below. If the quick script cannot
// be loaded the method stops, with state_ already QuickMode.
void StateEngine::quickEntry(const Values&) {
  auto& script = parts_.script;
  auto& viewer = parts_.viewer;
  if (!script.inScan()) {
    auto doc = viewer.cdoc();
    if (doc && com::getProperty(doc.get(), "IsDirty").toBool()) viewer.saveCDocInPlace();
  }
  const std::string current = parts_.databases.CurrentProjectDbPath;
  if (!script.loadScriptType(vorncore::programFile("aquick.mdb"), "a quickie", "A Temp", "Quick", false, current))
    return;
  if (!script.inScan()) {
    parts_.documents.closeDoc();
    parts_.documents.newDoc(current, "A Quickie", "A Temp", "Temporary Experiment");
    const std::string path = script.lastQuickProject();
    if (!path.empty()) {
      parts_.window.LoadProject(path);
      script.loadLastQuick();
    }
    script.EditingControl(true);
  }
  runButtonTail();
  parts_.window.fillList();
}

// The values are source, project, recipe and the fromSaved flag, in that order. The save question
// comes before loading, so Cancel leaves the loaded script as it was.
void StateEngine::loadNewScript(const Values& values) {
  auto& script = parts_.script;
  if (!script.inScan() && parts_.documents.isDirty() && !saveChangedDocument()) return;
  if (!script.loadScriptType(textOf(values, 0), textOf(values, 1), textOf(values, 2), "Normal", flagOf(values, 3)))
    return;
  parts_.window.fillList();
  selectInTree(false);
  if (!script.inScan()) {
    showScanDocument("NewProJect", "Experiment Comment", true);
    script.EditingControl(true);
    script.LaunchControls(true);
  }
  runButtonTail();
}

// False when the load is to stop: cancelled, or the document still has its default name.
bool StateEngine::saveChangedDocument() {
  const auto answer =
      ui::msgBox("The current experiment doc has been changed.  Would you like to save it first?", ui::vbYesNoCancel);
  if (answer == ui::vbCancel) return false;
  if (answer != ui::vbYes) return true;
  auto& documents = parts_.documents;
  const std::string project = vb::Trim(documents.projectName());
  // The trimmed name is written back before the test, so " NewProject " counts as the default name
  // and is refused too.
  documents.projectName(project);
  if (ui::equalNoCase(project, "NewProject")) {
    ui::msgBox("Please rename the document before attempting to save the experiment.");
    return false;
  }
  documents.saveCurrentDoc();
  return true;
}

// Opens the last normal scan when both its project and experiment are known. Otherwise a new
// document is made if always is set or none is open: with an empty experiment, an open document
// and always false, nothing changes.
void StateEngine::showScanDocument(const std::string& newProject, const std::string& comment, bool always) {
  std::string database, project, experiment, description;
  if (!parts_.script.GetLastScanInfo("Normal", database, project, experiment, description)) return;
  auto& documents = parts_.documents;
  if (!project.empty() && !experiment.empty())
    documents.loadDoc(database, project, experiment, description);
  else if (always || documents.curDocExist() == 0)
    documents.newDoc(parts_.script.lastNormalProject(), newProject, "NewExperiment", comment);
}

// The first value is the field and the second the new text. List and tree are refreshed whatever
// changeScriptName returns.
void StateEngine::rename(const std::string& type, const Values& values) {
  parts_.script.changeScriptName(type, textOf(values, 0), textOf(values, 1));
  parts_.window.fillList();
  selectInTree(type == "Last Run");
}

void StateEngine::selectInTree(bool lastRun) {
  std::string database, project, experiment, saved;
  if (lastRun)
    parts_.script.GetLastRunScripDetails(database, project, experiment, saved);
  else
    parts_.script.GetNormalScripDetails(database, project, experiment, saved);
  // The database just tells whether there is a script to select; the tree is given saved, a
  // separate result.
  if (!database.empty()) parts_.window.setTreeProject(saved, project, experiment);
}

void StateEngine::run(const Values& values) { parts_.run.Run(values); }

// The scan is ended before chart and datasets are touched. From the first ignoringErrors on, each
// step has a wrapper of its own, so a failure in one does not keep the later ones from running.
void StateEngine::tidyUpAfterLastRun(const Values&) {
  parts_.script.setScanning(false);
  parts_.run.AbortScan();
  parts_.window.EtchTimer(false);
  // The viewer keeps two inactive placeholder series at the head of its chart.
  const auto chart = objectOf(parts_.viewer.miGSControl());
  com::callMethod(chart.get(), "RemoveAllSeries");
  for (short s = 0; s < 2; ++s) {
    com::callMethod(chart.get(), "AddSeries", {com::Variant(LONG{6})});
    com::putProperty(com::getProperty(chart.get(), "Series", {com::Variant(s)}).pdispVal, "Active",
                     com::Variant(false));
  }
  hideDatasets(true);
  auto& viewer = parts_.viewer;
  ignoringErrors([&] {
    const auto doc = viewer.cdoc();
    const auto datasets = objectOf(com::getProperty(doc.get(), "Datasets"));
    // Items count from 1, so the item at Count is the last dataset: with 3 datasets, item 3.
    const auto count = com::getProperty(datasets.get(), "Count");
    const auto last = objectOf(com::getProperty(datasets.get(), "Item", {count}));
    viewer.currentSpectrum(last.query<ISpectrumDataset>().get());
  });
  ignoringErrors([&] { parts_.run.AcquisitionActive(false); });
  ignoringErrors([&] { viewer.isScanning(false); });
  ignoringErrors([&] { parts_.window.setStatusText(3, ""); });
  ignoringErrors([&] { viewer.updateSpecList(); });
}

// Ends the scan like tidyUpAfterLastRun but leaves the chart's series in place, and tests for a
// missing document or an empty collection instead of dropping errors.
void StateEngine::tidyUpAfterRun(const Values&) {
  parts_.script.setScanning(false);
  parts_.run.AbortScan();
  parts_.window.EtchTimer(false);
  auto& viewer = parts_.viewer;
  const auto doc = viewer.cdoc();
  const auto datasets = doc ? objectOf(com::getProperty(doc.get(), "Datasets")) : nullptr;
  if (datasets) {
    const auto count = com::getProperty(datasets.get(), "Count");
    if (count.toLong() > 0)
      viewer.currentSpectrum(
          objectOf(com::getProperty(datasets.get(), "Item", {count})).query<ISpectrumDataset>().get());
  }
  hideDatasets(false);
  parts_.run.AcquisitionActive(false);
  viewer.isScanning(false);
  parts_.window.setStatusText(3, "");
  viewer.updateSpecList();
}

// Every dataset of the viewer's document: no longer temporary, hidden; with `bindings` the
// chart binding too.
void StateEngine::hideDatasets(bool bindings) {
  const auto doc = parts_.viewer.cdoc();
  if (!doc) return;
  const auto datasets = objectOf(com::getProperty(doc.get(), "Datasets"));
  const long count = com::getProperty(datasets.get(), "Count").toLong();
  for (long i = 1; i <= count; ++i) {
    const auto dataset = objectOf(com::getProperty(datasets.get(), "Item", {com::Variant(i)}));
    com::putProperty(dataset.get(), "IsTemp", com::Variant(false));
    // Without bindings the dataset's own Visible is cleared. With bindings that property is not
    // written; the object in ObjectRef is hidden instead, and a dataset without one is passed
    // over.
    if (!bindings) {
      com::putProperty(dataset.get(), "Visible", com::Variant(false));
      continue;
    }
    const auto binding = objectOf(com::getProperty(dataset.get(), "ObjectRef"));
    if (!binding) continue;
    com::putProperty(binding.get(), "SVisible", com::Variant(false));
    com::putProperty(binding.get(), "visible", com::Variant(false));
  }
}

// Scan and launch controls are set as opposites: during a scan the first are on and the second
// off, otherwise the reverse.
void StateEngine::runButtonTail() {
  const bool running = parts_.script.inScan();
  parts_.script.ScanControls(running);
  parts_.script.LaunchControls(!running);
}

}  // namespace vorncap

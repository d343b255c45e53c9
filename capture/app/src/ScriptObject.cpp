/*
 * Adapts the port that the program's logic calls to the script engine behind it. Ordinary calls go
 * straight through, with small changes where the two signatures differ, such as argument order or
 * an empty location turned into no value. The binding methods receive a control's name in a
 * variant, resolve it to a live widget of the required class through control(), and hand the
 * pointer on. Lookups are not cached, so the window's children must exist under their expected
 * names before the binding calls are made.
 */
#include "ScriptObject.h"

#include <QAbstractButton>

#include "data/DataControl.h"
#include "grid/SheetView.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "vb/Errors.h"

namespace vorncap {
namespace {

// Empty text stands for no location on the port's side, while the script takes an optional. The
// empty string becomes nullopt, so the script can tell "none given" from a path; other text is
// passed unchanged.
std::optional<std::string> given(const std::string& location) {
  return location.empty() ? std::nullopt : std::optional<std::string>(location);
}

}  // namespace

// Resolves a name to a widget of class Control or raises, so callers need no null test. The window
// itself is tried first, then its descendants at any depth: "MoldedMain" can name the window while
// "RunBtn" names a button inside it.
template <class Control>
Control* ScriptObject::control(const com::Variant& name) const {
  const QString wanted = QString::fromStdString(name.toString());
  // findChild looks below the window and not at the window itself, so this test is what lets the
  // window be bound. If the name fits but the class does not, the search goes on among the
  // children.
  if (window_.objectName() == wanted)
    if (auto* window = qobject_cast<Control*>(&window_)) return window;
  auto* found = window_.findChild<Control*>(wanted);
  // A child with the right name but another class is not found either, so a wrong class gives the
  // same error as a wrong name.
  if (!found) vb::raise(vb::kObjectNotSet);
  return found;
}

void ScriptObject::programDb(std::shared_ptr<dao::Database> db) { script_.programdb(std::move(db)); }
void ScriptObject::remoteDb(std::shared_ptr<dao::Database> db) { script_.RemoteDB(std::move(db)); }
std::shared_ptr<dao::Database> ScriptObject::remoteDb() const { return script_.RemoteDB(); }
void ScriptObject::init() { script_.Init(); }
int ScriptObject::scriptCount() const { return static_cast<int>(script_.ScriptCnt()); }
bool ScriptObject::normalExist() const { return script_.NormalExist(); }
// Reads the script's inscan member directly, whereas setScanning goes through the script's
// SetScanning. StateEngine uses this flag to decide whether the project and document may be
// replaced.
bool ScriptObject::inScan() const { return script_.inscan; }
void ScriptObject::inScan(bool scanning) { script_.inscan = scanning; }

// The script takes the arguments in another order: a fixed true comes fourth, then the optional
// owner location, and the type moves behind it. Several neighbours are strings, so a swapped pair
// would still compile.
bool ScriptObject::loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                                  const std::string& type, bool fromSaved, const std::string& ownerLocation) {
  return script_.LoadScriptType(source, project, recipe, true, given(ownerLocation), type, fromSaved);
}
bool ScriptObject::runCopy(const std::string& type) { return script_.Runcopy(type); }
bool ScriptObject::loadLast() { return script_.LoadLast(); }
bool ScriptObject::loadLastRun() { return script_.LoadLastRun(); }
bool ScriptObject::loadLastQuick() { return script_.LoadLastQuick(); }
std::string ScriptObject::lastNormalProject() const { return script_.GetLastNormalProject(); }
std::string ScriptObject::lastRunProject() const { return script_.GetLastRunProject(); }
std::string ScriptObject::lastQuickProject() const { return script_.GetLastQuickProject(); }
std::string ScriptObject::currentScriptName() const { return script_.GetCurrentScriptName(); }
void ScriptObject::recordLastExp(const std::string& project, const std::string& experiment,
                                 const std::string& comment) {
  script_.RecordLastExp(project, experiment, comment);
}
bool ScriptObject::changeScriptName(const std::string& type, const std::string& field, const std::string& text) {
  return script_.ChangeScriptName(type, field, text);
}
bool ScriptObject::savelastScript(const std::string& kind) { return script_.savelastScript(kind); }
void ScriptObject::markLastScriptDirty() { script_.MarkLastScriptDirty(); }
std::string ScriptObject::lastRunRecipeName() const { return script_.LastRunRecipeName(); }
bool ScriptObject::savedirtyScript(const std::string& kind) { return script_.SavedirtyScript(kind); }
void ScriptObject::clearLocalScripts() { script_.clearLocalScripts(); }
void ScriptObject::setScanning(bool scanning) { script_.SetScanning(scanning); }

// Stored by assignment, as are OExperimentView, OPop2 and MyParent, whereas RunFromTopBtn and its
// like call a method of the script. The lookup runs first, so when it raises, the old pointer
// stays.
void ScriptObject::ORecipeView(const com::Variant& name) { script_.ORecipeView = control<QWidget>(name); }
void ScriptObject::OExperimentView(const com::Variant& name) { script_.OExperimentView = control<QWidget>(name); }
void ScriptObject::RunFromTopBtn(const com::Variant& name) { script_.RunFromTopBtn(control<QWidget>(name)); }
void ScriptObject::RunOneBtn(const com::Variant& name) { script_.RunOneBtn(control<QWidget>(name)); }
void ScriptObject::RunToBotBtn(const com::Variant& name) { script_.RunToBotBtn(control<QWidget>(name)); }
void ScriptObject::Xscript(const com::Variant& name) { script_.Xscript(control<ui::grid::SheetView>(name)); }
void ScriptObject::ExperimentRS(const com::Variant& name) {
  script_.ExperimentRS(control<ui::data::DataControl>(name));
}
void ScriptObject::ExpListRS(const com::Variant& name) { script_.ExpListRS(control<ui::data::DataControl>(name)); }
void ScriptObject::PauseBtn(const com::Variant& name) { script_.PauseBtn(control<QWidget>(name)); }
void ScriptObject::Rewind(const com::Variant& name) { script_.Rewind(control<QWidget>(name)); }
void ScriptObject::cancelbtn(const com::Variant& name) { script_.cancelbtn(control<QAbstractButton>(name)); }
void ScriptObject::Appendchk(const com::Variant& name) { script_.Appendchk(control<ui::OptionArray>(name)); }
// The script object shows no menu of its own at the first pop-up; the menu is checked to be there.
void ScriptObject::OPop1(const com::Variant& name) { control<ui::PopupMenu>(name); }
void ScriptObject::OPop2(const com::Variant& name) { script_.OPop2 = control<ui::PopupMenu>(name); }
// An empty variant clears the parent to null without a lookup. A name must still resolve, and the
// window's own name is accepted because control() tries the window first.
void ScriptObject::MyParent(const com::Variant& name) {
  script_.MyParent = name.isEmpty() ? nullptr : control<QWidget>(name);
}
void ScriptObject::DupBtn(const com::Variant& name) { script_.DupBtn(control<QAbstractButton>(name)); }
void ScriptObject::UpBtn(const com::Variant& name) { script_.UpBtn(control<QAbstractButton>(name)); }
void ScriptObject::DownBtn(const com::Variant& name) { script_.DownBtn(control<QAbstractButton>(name)); }
void ScriptObject::NewBtn(const com::Variant& name) { script_.NewBtn(control<QAbstractButton>(name)); }
void ScriptObject::delBtn(const com::Variant& name) { script_.delBtn(control<QAbstractButton>(name)); }
void ScriptObject::MUP(const com::Variant& name) { script_.MUP(control<QAbstractButton>(name)); }
void ScriptObject::MDN(const com::Variant& name) { script_.MDN(control<QAbstractButton>(name)); }
void ScriptObject::ScriptTab(const com::Variant& name) { script_.ScriptTab(control<ui::TabStrip>(name)); }

void ScriptObject::ScriptState(bool shown) { script_.ScriptState(shown); }
void ScriptObject::EditingControl(bool shown) { script_.EditingControl(shown); }
void ScriptObject::LaunchControls(bool shown) { script_.LaunchControls(shown); }
void ScriptObject::ScanControls(bool shown) { script_.ScanControls(shown); }
void ScriptObject::LoadScript(const std::string& source, const std::string& category, const std::string& recipe,
                              bool saveable, const std::string& saveIn) {
  script_.LoadScript(source, category, recipe, saveable, given(saveIn));
}
void ScriptObject::GetNormalScripDetails(std::string& database, std::string& category, std::string& recipe,
                                         std::string& saved) {
  script_.GetNormalScripDetails(database, category, recipe, saved);
}
void ScriptObject::GetLastRunScripDetails(std::string& database, std::string& category, std::string& recipe,
                                          std::string& saved) {
  script_.GetLastRunScripDetails(database, category, recipe, saved);
}
bool ScriptObject::GetLastScanInfo(const std::string& type, std::string& database, std::string& project,
                                   std::string& experiment, std::string& description) {
  return script_.GetLastScanInfo(type, database, project, experiment, description);
}
bool ScriptObject::SetLastScanInfo(const std::string& type, const std::string& database, const std::string& project,
                                   const std::string& experiment, const std::string& description) {
  return script_.SetLastScanInfo(type, database, project, experiment, description);
}
std::string ScriptObject::ShowMeFuncType(std::string& positionList, std::string& templateName, std::string& recipe) {
  return script_.ShowMeFuncType(positionList, templateName, recipe);
}
// Seven strings in a row, passed on in the same order: source place, data place, then comment. The
// compiler cannot catch a swapped pair.
long ScriptObject::AddScriptcopy(const std::string& source, const std::string& project, const std::string& experiment,
                                 const std::string& dataDatabase, const std::string& dataProject,
                                 const std::string& dataExperiment, const std::string& comment) {
  return script_.AddScriptcopy(source, project, experiment, dataDatabase, dataProject, dataExperiment, comment);
}
// Reports true once the script's call has returned, so only an exception tells the caller of a
// failure.
bool ScriptObject::SaveSciptTypeAs(const std::string& type) {
  script_.SaveSciptTypeAs(type);
  return true;
}
void ScriptObject::RefreshType(const std::string& type) { script_.RefreshType(type); }
void ScriptObject::OpenTemplateEditorForCell(long row) { script_.OpenTemplateEditorForCell(row); }
void ScriptObject::CommitScriptCell(long column, long row) { script_.CommitScriptCell(column, row); }
// Takes row before column, the reverse of CommitScriptCell; both are plain long, so a mixed-up
// pair would compile unnoticed.
void ScriptObject::entercell(long row, long column) { script_.entercell(row, column); }

}  // namespace vorncap

/*
 * Ties the script controls of the host's window to the working copies of scripts in the program
 * database. Setting programdb creates the WorkingCopies object behind the loading and marking
 * methods; until then copies() throws, while the plain queries answer with empty text, false or 0.
 * Showing a copy binds its head and lines to two data controls and then redraws the grid from the
 * lines. The display methods switch whichever controls have been bound, so they can be called
 * before all of them are.
 */
#include "vornscript/VornScript.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <functional>
#include <initializer_list>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "data/DataControl.h"
#include "grid/SheetView.h"
#include "ui/DialogService.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/SlotGuard.h"
#include "ui/TabStrip.h"
#include "vorncore/ScriptHostPort.h"

namespace vornscript {
namespace {

// Members never bound are passed over.
void setShown(QWidget* control, bool shown) {
  if (control) control->setVisible(shown);
}
void enable(QWidget* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

void each(std::initializer_list<QWidget*> controls, const std::function<void(QWidget*)>& change) {
  for (QWidget* control : controls) change(control);
}

// Throws on Null and names the field; an empty text passes.
std::string required(const com::Variant& value, const char* field) {
  if (value.isNull()) throw std::runtime_error(std::string("The line has no ") + field);
  return value.toString();
}

}  // namespace

VornScript::VornScript(vorncore::ScriptHostPort& host, QObject* parent) : QObject(parent), host_(host) {}

VornScript::~VornScript() = default;

void VornScript::programdb(std::shared_ptr<dao::Database> db) {
  programdb_ = std::move(db);
  // Tests the member, since the parameter has been moved from. A null database drops the working
  // copies along with it.
  copies_ = programdb_ ? std::make_unique<WorkingCopies>(programdb_) : nullptr;
}

void VornScript::cancelbtn(QAbstractButton* control) {
  // The old button is let go first, so it no longer cancels a scan and binding the same button
  // twice does not send two requests.
  if (Ocancelbtn) disconnect(Ocancelbtn, nullptr, this, nullptr);
  Ocancelbtn = control;
  if (control) connect(control, &QAbstractButton::clicked, this, ui::guarded([this] { host_.CancelScanRequest(); }));
}

// Display operations.

void VornScript::ScriptState(bool sstate) {
  each({ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, [&](QWidget* c) { setShown(c, sstate); });
  each({ORunFromTopBtn, ORunOneBtn, ORunToBotBtn}, [&](QWidget* c) { setShown(c, sstate); });
  if (OAppendchk) each({OAppendchk->option(0), OAppendchk->option(1)}, [&](QWidget* c) { setShown(c, sstate); });
}

// The views cannot be switched during a scan. The host is told last, when the controls already
// match the state.
void VornScript::SetScanning(bool& sstate) {
  each({OPauseBtn, ORewind, Ocancelbtn}, [&](QWidget* c) { setShown(c, sstate); });
  enable(ORecipeView, !sstate);
  enable(OExperimentView, !sstate);
  host_.onsetscanning(sstate);
}

// Covers the grid and the editing buttons; unlike ScriptState it leaves the run buttons and the
// append options alone.
void VornScript::EditingControl(bool sstate) {
  setShown(OXscript, sstate);
  each({ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, [&](QWidget* c) { setShown(c, sstate); });
}

void VornScript::ScriptEditingOnly() {
  ScriptState(true);
  if (OAppendchk) each({OAppendchk->option(0), OAppendchk->option(1)}, [](QWidget* c) { setShown(c, true); });
}

// The run buttons stay visible in both states and are only greyed out, whereas the append options
// disappear.
void VornScript::LaunchControls(bool sstate) {
  each({ORunFromTopBtn, ORunOneBtn, ORunToBotBtn}, [&](QWidget* c) {
    setShown(c, true);
    enable(c, sstate);
  });
  if (OAppendchk) each({OAppendchk->option(0), OAppendchk->option(1)}, [&](QWidget* c) { setShown(c, sstate); });
}

void VornScript::ScanControls(bool sstate) {
  each({OPauseBtn, ORewind, Ocancelbtn}, [&](QWidget* c) { setShown(c, sstate); });
}

// The name and description fields stay in view but cannot be changed while the script runs; the
// editing and run buttons are hidden instead.
void VornScript::ScriptRunningDisplayed() {
  setShown(OXscript, true);
  if (OAppendchk) each({OAppendchk->option(0), OAppendchk->option(1)}, [](QWidget* c) { setShown(c, false); });
  each({ODupBtn, OUpBtn}, [](QWidget* c) { setShown(c, false); });
  each({OPauseBtn, ORewind, Ocancelbtn}, [](QWidget* c) { setShown(c, true); });
  each({ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, [](QWidget* c) { setShown(c, false); });
  each({ORunFromTopBtn, ORunOneBtn, ORunToBotBtn, OToggleScriptBtn}, [](QWidget* c) { setShown(c, false); });
  each({OExpNameLbl, OScanComment, OExpDesclbl, OScanDescTxt, OProjectLbl, OProjectTxt},
       [](QWidget* c) { enable(c, false); });
}

// Does not touch the pause, rewind and cancel buttons; SetScanning and ScanControls hide those.
void VornScript::ScriptNotRunningDisplayed() {
  setShown(OXscript, true);
  each({ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, [](QWidget* c) { setShown(c, true); });
  each({ORunFromTopBtn, ORunOneBtn, ORunToBotBtn}, [](QWidget* c) { setShown(c, true); });
  setShown(OToggleScriptBtn, false);
  each({OExpNameLbl, OScanComment, OExpDesclbl, OScanDescTxt, OProjectLbl, OProjectTxt},
       [](QWidget* c) { enable(c, true); });
}

void VornScript::ScriptRunningNotDisplayedWScript() {
  // Returns a function, so the same change can be handed to each() or applied to a single control.
  auto showAndEnable = [](bool enabled) {
    return [enabled](QWidget* c) {
      setShown(c, true);
      enable(c, enabled);
    };
  };
  each({OPauseBtn, ORewind, Ocancelbtn}, showAndEnable(true));
  setShown(OXscript, true);
  each({ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, showAndEnable(true));
  each({ORunFromTopBtn, ORunOneBtn, ORunToBotBtn}, showAndEnable(false));
  showAndEnable(true)(OToggleScriptBtn);
  each({OExpNameLbl, OScanComment, OExpDesclbl, OScanDescTxt, OProjectLbl, OProjectTxt}, showAndEnable(false));
}

void VornScript::ScriptRunningDisp_ScriptHeld() {
  ScriptRunningNotDisplayedWScript();
  // Must follow the call above, which has just enabled these buttons. They stay visible but greyed
  // out.
  each({ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN}, [](QWidget* c) { enable(c, false); });
}

// Working copies.

WorkingCopies& VornScript::copies() const {
  // Methods that have to answer without a database test copies_ themselves instead of coming
  // through here.
  if (!copies_) throw std::runtime_error("The script object has no program database");
  return *copies_;
}

void VornScript::Init() { copies().init(); }

bool VornScript::LoadScriptType(const std::string& srcDBPath, const std::string& project, const std::string& experiment,
                                bool saveable, const std::optional<std::string>& NewOwnerloc, const std::string& ltype,
                                bool SVset) {
  const CopyType type = requireCopyType(ltype);
  // Only a load into the Normal copy asks about unsaved changes first; a false answer returns
  // before anything is loaded.
  if (type == CopyType::Normal && !savedOrDropped(CopyType::Normal)) return false;
  const auto id = copies().load({srcDBPath, project, experiment, SVset, saveable, NewOwnerloc}, type);
  if (!id) return false;
  showHead(*id);
  return true;
}

void VornScript::RefreshType(const std::string& ltype) {
  const auto type = copyTypeNamed(ltype);
  // An unknown type name and a type without a copy get the same message.
  if (!type || !copies().headId(*type)) {
    ui::msgBox("No script is in use.", ui::vbOKOnly);
    return;
  }
  const std::string location = headText(*type, "experimentloc");
  const auto saveable = copies().headField(*type, "allowtosave");
  // The arguments are read from the present head before load can replace it. Its location serves
  // both as the source path and as the new owner location, and a missing allowtosave counts as
  // false.
  copies().load({location, headText(*type, "project name"), headText(*type, "experiment name"), false,
                 saveable && saveable->toBool(), location},
                *type);
}

bool VornScript::Runcopy(const std::string& frmtype) {
  const auto type = copyTypeNamed(frmtype);
  // An unknown name gives an empty type, which differs from both and is therefore refused as well,
  // so the dereference below always has a value.
  if (type != CopyType::Normal && type != CopyType::Quick)
    throw std::invalid_argument("The Last Run copy is made from the Normal or Quick copy, not " + frmtype);
  copies().runCopy(*type);
  return true;
}

void VornScript::clearLocalScripts() {
  copies().clear();
  // The shown copy is gone with the others: the data controls show that.
  for (ui::data::DataControl* control : {OExperimentRS.data(), OExpListRS.data()})
    if (control) control->Refresh();
  // Comes after the refresh, because the grid is drawn from the lines control.
  LayoutScriptGrid();
}

// Returns false and leaves the controls as they are when there is no copy of this type.
bool VornScript::showCopy(CopyType type) {
  const auto id = copies().headId(type);
  if (!id) return false;
  showHead(*id);
  return true;
}

bool VornScript::LoadLast() { return showCopy(CopyType::Normal); }
bool VornScript::LoadLastRun() { return showCopy(CopyType::LastRun); }
bool VornScript::LoadLastQuick() { return showCopy(CopyType::Quick); }

namespace {
constexpr const char* kHeadById = "PARAMETERS idparm Long; SELECT * FROM qrytblExperiment WHERE ID = [idparm]";
}  // namespace

// Uses programdb_ without a test: its callers have already gone through copies(), which throws
// when there is no database.
std::shared_ptr<dao::Recordset> VornScript::copyRows(const char* sql, long headId) const {
  auto query = programdb_->CreateQueryDef("", sql);
  query->Parameters("idparm")->Value(com::Variant(headId));
  return query->OpenRecordset();
}

// The grid is laid out last because it takes its lines from OExpListRS. The order by Sort decides
// which line becomes region 1, 2 and so on.
void VornScript::showHead(long headId) {
  if (OExperimentRS) OExperimentRS->Recordset(copyRows(kHeadById, headId));
  if (OExpListRS)
    OExpListRS->Recordset(copyRows(
        "PARAMETERS idparm Long; SELECT * FROM qrytblExpList WHERE experimentlink = [idparm] ORDER BY Sort", headId));
  LayoutScriptGrid();
}

long VornScript::LoadSavedScript(const std::string& path, const std::string& project, const std::string& experiment,
                                 const std::optional<std::string>& NewOwnerloc) {
  const auto id = copies().loadKeepingNormal({path, project, experiment, true, false, NewOwnerloc});
  // Only the head control is bound to the loaded script; the lines control and the grid keep what
  // they were showing.
  if (id && OExperimentRS) OExperimentRS->Recordset(copyRows(kHeadById, *id));
  return 0;
}

void VornScript::MarkLastScriptDirty() { copies().markDirty(CopyType::Normal, true); }

void VornScript::MarkDirty(const std::string& ltype, bool sstate) {
  // An unknown type name is ignored.
  if (const auto type = copyTypeNamed(ltype)) copies().markDirty(*type, sstate);
}

// Tests whether an ID came back, not its value.
bool VornScript::NormalExist() const { return copies_ && copies_->headId(CopyType::Normal); }
bool VornScript::LastRunExist() const { return copies_ && copies_->headId(CopyType::LastRun); }
long VornScript::ScriptCnt() const { return copies_ ? copies_->count() : 0; }

// Without a database or a copy of this type the text is empty. A copy whose field is Null throws,
// so callers can tell a missing copy from an incomplete one.
std::string VornScript::headText(CopyType type, const char* field) const {
  if (!copies_) return {};
  const auto value = copies_->headField(type, field);
  if (!value) return {};
  if (value->isNull()) throw std::runtime_error(std::string("The working copy has no ") + field);
  return value->toString();
}

// This and the next two return the experimentloc field, which RefreshType uses as the database to
// load from, not the project name field.
std::string VornScript::GetLastNormalProject() const { return headText(CopyType::Normal, "experimentloc"); }
std::string VornScript::GetLastRunProject() const { return headText(CopyType::LastRun, "experimentloc"); }
std::string VornScript::GetLastQuickProject() const { return headText(CopyType::Quick, "experimentloc"); }

std::string VornScript::GetCurrentScriptName() const {
  // A Null name gives an empty text here instead of an error, so PrintScriptGrid can still print;
  // LastRunRecipeName lets the error through.
  try {
    return headText(CopyType::Normal, "experiment name");
  } catch (const std::exception&) { return {}; }
}

std::string VornScript::LastRunRecipeName() const { return headText(CopyType::LastRun, "experiment name"); }

void VornScript::GetNormalScripDetails(std::string& path, std::string& project, std::string& experiment,
                                       std::string& saved) const {
  // Only the Normal copy asks for the data set names; the Last Run copy passes false.
  giveDetails(CopyType::Normal, true, path, project, experiment, saved);
}

void VornScript::GetLastRunScripDetails(std::string& path, std::string& project, std::string& experiment,
                                        std::string& saved) const {
  giveDetails(CopyType::LastRun, false, path, project, experiment, saved);
}

// The outputs are written together or not at all, so without a database or details the caller's
// strings stay unchanged.
void VornScript::giveDetails(CopyType type, bool dataSetNames, std::string& path, std::string& project,
                             std::string& experiment, std::string& saved) const {
  if (!copies_) return;
  if (const auto details = copies_->details(type, dataSetNames))
    std::tie(path, project, experiment, saved) =
        std::tie(details->databasePath, details->project, details->experiment, details->saved);
}

// Returns the function type of the current line. It is read first, so a Null there throws before
// any argument changes, whereas a Null ov1 throws after strFuncName has been set. strScanList is
// replaced only when ov2 holds text and otherwise keeps the caller's value.
std::string VornScript::ShowMeFuncType(std::string& strScanList, std::string& strFuncName,
                                       std::string& strRecipe) const {
  auto lines = OExpListRS ? OExpListRS->Recordset() : nullptr;
  // Either end means that there is no current row; an empty recordset is at both.
  if (!lines || lines->Bof() || lines->Eof()) throw std::runtime_error("There is no current line in the script");
  auto& line = *lines;
  const std::string type = required(line["funcType"].Value(), "funcType");
  strFuncName = required(line["funcName"].Value(), "funcName");
  strRecipe = required(line["ov1"].Value(), "ov1");
  if (const auto list = line["ov2"].Value(); !list.isNull() && !list.toString().empty()) strScanList = list.toString();
  return type;
}

void VornScript::RefreshList() { LayoutScriptGrid(); }

void VornScript::PrintScriptGrid() {
  if (!OXscript) return;
  auto& sheet = OXscript->sheet();
  // Set before the print action, which starts the job.
  sheet.PrintJobName(GetCurrentScriptName());
  sheet.Action(ui::grid::ActionPrint);
}

void VornScript::LayoutScriptGrid() {
  if (!OXscript || !programdb_) return;
  auto lines = OExpListRS ? OExpListRS->Recordset() : nullptr;
  // The layout object lives for this call only; what must last until the next one is in grid_.
  // Null lines clear the grid, and without remoteDb_ the template lists stay empty.
  ScriptGridLayout(OXscript->sheet(), grid_).layOut(*programdb_, lines.get(), remoteDb_.get());
}

}  // namespace vornscript

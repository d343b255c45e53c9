// The main window's load event: the program's start-up.
#include <QGuiApplication>

#include "IgnoringErrors.h"
#include "MoldedMain.h"
#include "SaveFileRecovery.h"
#include "com/Com.h"
#include "controllerforms/CfgMissingForm.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "kernel/UserName.h"
#include "registry/Key.h"
#include "sim/InstalledBoards.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "vb/Strings.h"
#include "vorncore/SharedModules.h"
#include "vorndialogs/LineColors.h"
#include "vorndialogs/frmSetUpMotors.h"
#include "vorninstrument/InstrumentForms.h"
#include "vornmotion/MotionForms.h"
#include "vornmotion/TblPosM.h"
#include "vorntemplates/TemplateEditors.h"

namespace vorncap {
namespace {

constexpr const char* kDetectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";
constexpr const char* kNotSetUp =
    "The system has not been properly set up.  Please use the Bootrig.exe to launch this program.  This program will "
    "exit.";
constexpr const char* kLoadFailure = "An error occured during the program load.  The error was: ";
constexpr const char* kSimulated = "The instrument is simulated";

}  // namespace

// Registers the window's factory, loads the window and returns it, or null when loading throws,
// after showing the reason. The factory keeps a reference to run, so run must live as long as the
// window may be created through it.
MoldedMain* LoadMainWindow(vorncore::RunEnginePort& run) {
  // The controller's own windows, before the window's load makes the controller.
  controller::declareForms();
  ui::forms().define("MoldedMain", [&run] { return new MoldedMain(run); });
  try {
    ui::forms().load("MoldedMain");
  } catch (const std::exception& failure) {
    ui::msgBox(kLoadFailure + std::string(failure.what()));
    return nullptr;
  }
  // formLoad shows its own failures and unloads without throwing, so this line is reached after
  // them too. A null from find stays null through the cast, and callers must allow for it.
  return static_cast<MoldedMain*>(ui::forms().find("MoldedMain"));
}

// Goes from checks to lasting work: the registry key, the controller, recovery, then startUp. A
// missing key, or a failure of the controller or of startUp, shows a message, unloads the window
// and returns, so no later step runs on a half-made window.
void MoldedMain::formLoad() {
  if (!registry::Key::exists(HKEY_LOCAL_MACHINE, kDetectorKey)) {
    ui::msgBox(kNotSetUp);
    unload();
    return;
  }
  // The controller exists once per machine: a second copy of the program ends here, before
  // any database is touched.
  try {
    vorncore::GetSpectrometerController();
  } catch (const std::exception& failure) {
    ui::msgBox(kLoadFailure + std::string(failure.what()));
    unload();
    return;
  }
  // A first attempt whose errors are dropped; startUp sets the same folder again, and there a
  // failure ends the load.
  ignoringErrors([&] { viewer_->appDir(fs::programFolder().string()); });
  // Comes before startUp, so a leftover file is dealt with before the last project and script are
  // shown; startUp's OpenProgramDatabase has not run yet.
  RecoverSaveFile(databases_);
  try {
    startUp();
  } catch (const std::exception& failure) {
    ui::msgBox(kLoadFailure + std::string(failure.what()));
    unload();
    return;
  }
  docStatus("");
}

// On the simulated instrument its notice stays, after the document control's status.
void MoldedMain::docStatus(const std::string& text) {
  if (!sim::boardsSimulated()) return setStatusText(5, text);
  // On the simulated instrument "Ready" shows as "Ready; The instrument is simulated", and empty
  // text shows just the notice, with no leading separator.
  setStatusText(5, text.empty() ? kSimulated : text + "; " + kSimulated);
}

// The order matters. The databases are opened first because the Scofield rows, the script binding
// and the hosted controls use ProgramDb; the motion configuration is settled before
// motionInstalled_ is derived from it. An exception from a step goes to formLoad, which reports it
// and unloads.
void MoldedMain::startUp() {
  const std::string folder = fs::programFolder().string();
  viewer_->appDir(folder);
  vorncore::OpenProgramDatabase(databases_);
  std::filesystem::current_path(folder);
  loader_->RefreshRecentList();
  readScofieldRows();
  bindScript();
  configureMotion();
  defineOwnedForms();
  linkHostedControls();
  engine_->MainWindowState("Init");
  // Four missing variants, as StateEngine::enter also sends; the engine's helpers read such values
  // as empty text or false.
  StateEng("", StateEngine::Values(4, com::Variant::missing()));
  showOperatorName();
  documents_->defaultDataDir(databases_.CurrentProjectDbPath);
  motionInstalled_ = motion_.interfaceType != "None";
  createController();
  setToolChecked("mnuVornCntPnl", false);
  com::callMethod(DocCtl1->control(), "ParmDisplay", {com::Variant(false)});
}

// The windows other parts of the program open by name, owned by this one.
void MoldedMain::defineOwnedForms() {
  ui::forms().define("frmSetUpMotors", [this] {
    auto* dialog = new vorndialogs::frmSetUpMotors(motion_);
    dialog->stored = [this](const vorndialogs::MotionConfiguration& chosen) { motion_ = chosen; };
    return dialog;
  });
  // Reads CurrentProjectDb at each call, so a form that asks after a change of project gets the
  // new database; a copied pointer would stay with the old one.
  const auto projectDb = [this] { return databases_.CurrentProjectDb; };
  vorntemplates::defineTemplateEditors({projectDb, [this](std::string& time, bool& error, std::string& message) {
                                          return Time_Sec_Convert(time, error, message);
                                        }});
  vornmotion::defineMotionForms(*this);
  vorninstrument::defineInstrumentForms(*this);
  vornmotion::definePositionTableForm(*this, projectDb);
  ui::forms().define("LineColors", [this] { return new vorndialogs::LineColors(databases_.ProgramDb); });
}

void MoldedMain::readScofieldRows() {
  auto rows = databases_.ProgramDb->OpenRecordset("scofield", dao::dbOpenTable);
  // GetRows reads from the current record on, so after MoveLast the position must be brought back
  // by MoveFirst, or just the last row would be fetched.
  rows->MoveLast();
  rows->MoveFirst();
  scofieldRows_ = rows->GetRows(rows->RecordCount());
  rows->Close();
  spectralLines_ = spectralLines(scofieldRows_);
}

// The script object drives the window's controls, given by their names.
void MoldedMain::bindScript() {
  // The names must equal the widgets' object names; one that cannot be resolved raises and ends
  // start-up. Method and control names do not always match: RunOneBtn takes "RunFromBtn" and
  // RunToBotBtn takes "RunToEnd".
  auto& script = *scriptObject_;
  const auto name = [](const char* control) { return com::Variant(control); };
  script.ORecipeView(name("RecipeView0"));
  script.OExperimentView(name("RecipeView1"));
  script.RunFromTopBtn(name("RunBtn"));
  script.RunOneBtn(name("RunFromBtn"));
  script.RunToBotBtn(name("RunToEnd"));
  script.programDb(databases_.ProgramDb);
  script.Xscript(name("Xscript"));
  script.ExperimentRS(name("ExperimentRS"));
  script.ExpListRS(name("ExpListRS"));
  script.PauseBtn(name("PauseBtn"));
  script.Rewind(name("Rewind"));
  script.cancelbtn(name("cancelbtn"));
  script.Appendchk(name("Appendchk"));
  script.OPop1(name("Pop1"));
  script.OPop2(name("Pop2"));
  script.MyParent(name("MoldedMain"));
  script.DupBtn(name("DupBtn"));
  script.UpBtn(name("UpBtn"));
  script.DownBtn(name("DownBtn"));
  script.NewBtn(name("NewBtn"));
  script.delBtn(name("delBtn"));
  script.MUP(name("MUP"));
  script.MDN(name("MDN"));
  script.ScriptTab(name("ScriptTab"));
  // Comes last, once the script has its controls and its database.
  script.init();
}

void MoldedMain::configureMotion() {
  // When no configuration can be read, SetUpMotors supplies one and it is written back for later
  // starts.
  if (!vorndialogs::ReadMotionConfiguration(motion_)) {
    motion_ = vorndialogs::SetUpMotors(motion_, this);
    vorndialogs::WriteMotionConfiguration(motion_);
  }
  for (ui::Tool* panel : toolsNamed("mnuMotionPnl")) {
    // Panels are switched off for "None" but not switched on for other interfaces; the check mark
    // is cleared either way.
    if (motion_.interfaceType == "None") panel->setEnabled(false);
    panel->setChecked(false);
  }
}

void MoldedMain::linkHostedControls() {
  appPath_ = fs::programFolder().string();
  viewer_->programDb(databases_.ProgramDb);
  com::putProperty(DocCtl1->control(), "miParent", com::Variant(face_.get()));
  viewer_->miParent(com::Variant(face_.get()));
  com::putProperty(DocCtl1->control(), "DocMode", com::Variant("Raw"));
}

void MoldedMain::showOperatorName() {
  char buffer[200] = {};
  // One less than the zeroed buffer, so the last byte stays zero and the text is terminated. If
  // the call fails, the field keeps its text.
  DWORD size = 199;
  if (GetUserNameA(buffer, &size)) UserTxt_->setText(QString::fromStdString(vb::Trim(buffer)));
}

// The controller lives on in the shared module; the window keeps no reference.
void MoldedMain::createController() {
  auto spectrometer = vorncore::GetSpectrometerController();
  // The named variants keep the detector and the ion gun alive while their raw pdispVal pointers
  // are used.
  const auto detector = com::callMethod(spectrometer.get(), "GetDetector");
  com::putProperty(detector.pdispVal, "DwellTime", com::Variant(LONG{100}));
  const auto ionGun = com::callMethod(spectrometer.get(), "GetIonGun");
  com::putProperty(ionGun.pdispVal, "IsEtching", com::Variant(false));
}

}  // namespace vorncap

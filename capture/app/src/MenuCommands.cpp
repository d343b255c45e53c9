/*
 * Turns a click on a menu or toolbar tool into the work behind it. The constructor fills a table
 * of names and callables; the dispatcher finds the clicked name, runs its entry and shows a
 * failure in a message box. Entries lead to the database and recipe helpers, to forms, or to the
 * private methods below, which work on the window, viewer and documents passed in as references.
 * Commands that may disturb the instrument look at the window's acquisition state first, and
 * several of them set it up again when they are done.
 */
#include "MenuCommands.h"

#include "IgnoringErrors.h"
#include "MenuLayout.h"
#include "MoldedMain.h"
#include "ProjectDatabaseCommands.h"
#include "RecipeCommands.h"
#include "com/Module.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "interfaces/TarnexSetup.h"
#include "process/Launcher.h"
#include "ui/DialogService.h"
#include "ui/PrintService.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "vorncore/SharedModules.h"
#include "vornexport/Fakedata.h"
#include "vornexport/frmExp.h"
#include "vornexport/frmScofield.h"
#include "vorninstrument/frmSignature.h"

namespace vorncap {
namespace {

// A bare file name, joined to programsFolder and looked up without regard to case when the program
// is started.
constexpr const char* kAnalysisProgram = "analysis";

}  // namespace

// A com::ComError is shown by its description, any other exception by what(). The cast is on a
// pointer, so another type gives null here and does not throw.
std::string CommandErrorText(const std::exception& error) {
  const auto* com = dynamic_cast<const com::ComError*>(&error);
  return "There was an error while trying to process this command.  The error was '" +
         (com ? com->description() : std::string(error.what())) +
         ".  Please attempt to correct the problem and try again.";
}

// One of the three signs is enough: a scan flagged in the script object alone still refuses. The
// message is already shown when true comes back, so the caller has only to return.
bool RefusedDuringRun(const MoldedMain& window) {
  if (!window.ScriptRunning() && !window.AcquisitionActive() && !window.ScriptObj().inscan) return false;
  ui::msgBox("You may not use this function while a scan is running.  Please wait until the run is complete.");
  return true;
}

// `parts` is copied, but its members are references, so the window, databases, documents, viewer
// and script must outlive this object. The program's folder comes from the /proc link to the
// running file, which makes it independent of the working directory; a link that cannot be read
// throws out of the constructor.
MenuCommands::MenuCommands(MenuParts parts)
    : programsFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path()),
      parts_(parts),
      databaseCommands_(std::make_unique<ProjectDatabaseCommands>(parts)),
      recipeCommands_(std::make_unique<RecipeCommands>(parts)) {
  MoldedMain& window = parts_.window;
  ProjectDatabaseCommands& databases = *databaseCommands_;
  RecipeCommands& recipes = *recipeCommands_;
  // Fits a command without arguments to the table's signature by dropping the tool's id. The
  // recent-database entries keep the id, since it tells them which row to open.
  const auto plain = [](std::function<void()> command) { return [command](long) { command(); }; };
  const auto recent = [&databases](long id) { databases.openRecent(id); };
  // The lambdas refer to the objects behind `window`, `databases` and `recipes`, not to the local
  // names, so they remain usable after the constructor. Case is ignored in the lookup: "mnuNewDB"
  // here answers the layout's "mnuNewDb". Two names may share one command, as save and toolsave
  // do.
  commands_ = {
      {"mnuExport", plain([this] { exportDocument(); })},
      {"FakedataExp", plain([this] { writeFakedata(); })},
      {"mnuSignature", plain([this] { showSignature(); })},
      {"mnuSetup", plain([this] { setUpInstrument(); })},
      {"mnuScofield", plain([&window] { vornexport::frmScofield::Load().show(false, &window); })},
      {"mnuBackup", plain([&databases] { databases.mnuBackup(); })},
      {"mnuPref", plain([&window] { ui::forms().load("frmRegistry").show(false, &window); })},
      {"mnuCompact", plain([&databases] { databases.mnuCompact(); })},
      {"mnuRegister", plain([this] { writeConfigurationDefaults(); })},
      {"mnuScanList", plain([this] { toggleScanList(); })},
      {"mnuNewDB", plain([&databases] { databases.mnuNewDb(); })},
      {"printsetup", plain([] { ui::printService().setUp(); })},
      {"mnuprint", plain([this] { parts_.script.PrintScriptGrid(); })},
      {"MMExit", plain([&window] { window.close(); })},
      {"close", plain([&window] { window.close(); })},
      {"FMOpen", plain([&databases] { databases.FMOpen(); })},
      {"Mnu1", recent},
      {"Mnu2", recent},
      {"Mnu3", recent},
      {"Mnu4", recent},
      {"Mnu5", recent},
      {"mnuSViewer", plain([this] { startAnalysis(); })},
      {"Newrecipe", plain([&recipes] { recipes.Newrecipe(); })},
      {"GetRemote", plain([&recipes] { recipes.GetRemote(); })},
      {"saveas", plain([&recipes] { recipes.saveas(); })},
      {"save", plain([&recipes] { recipes.save(); })},
      {"toolsave", plain([&recipes] { recipes.save(); })},
      {"mnuAQuick", plain([&recipes] { recipes.mnuAQuick(); })},
      {"mnuMotionPnl", plain([this, &window] {
         togglePanel("frmMotion", "mnuMotionPnl", [&window] { ui::forms().load("frmMotion").show(false, &window); });
       })},
      {"mnuVornCntPnl", plain([this] { toggleControlPanel(); })},
      {"mnuBigDisp",
       plain([this, &window] { togglePanel("BigDisplay", "mnuBigDisp", [&window] { window.showBigDisplay(); }); })},
      {"MnuRevNbr", plain([this] { about(); })},
  };
}

// Defined here because the header only declares the two helper classes; the unique_ptr members
// need the complete types to delete them.
MenuCommands::~MenuCommands() = default;

// The first entry of the name wins and ends the search, even when it fails. Exceptions not derived
// from std::exception pass through to the caller.
void MenuCommands::ActiveBar1_Click(const std::string& tool, long id) {
  for (const Command& command : commands_) {
    if (!ui::equalNoCase(tool, command.name)) continue;
    try {
      command.run(id);
    } catch (const std::exception& error) { ui::msgBox(CommandErrorText(error)); }
    return;
  }
}

void MenuCommands::exportDocument() {
  auto& documents = parts_.documents;
  const std::string project = documents.projectName(), experiment = documents.expName(),
                    description = documents.expDesc();
  // Shown modeless, so the form has to live on after this method returns; that is why it is not a
  // local object.
  auto* form = new vornexport::frmExp();
  form->show(false);
  // The temporary pointer from cdoc() keeps the document referenced until this statement ends.
  form->Parameters(parts_.viewer.cdoc().get(), project, experiment, description);
  reinitialiseController();
}

// Without a document the count stays 0, so no document, no datasets and no current spectrum all
// end in the same message and nothing is written.
void MenuCommands::writeFakedata() {
  const com::ComPtr<IEDoc> doc = parts_.viewer.cdoc();
  LONG count = 0;
  if (doc) {
    com::ComPtr<IDatasetCollection> datasets;
    COM_CHECK(doc->get_Datasets(datasets.out()));
    COM_CHECK(datasets->get_Count(&count));
  }
  const com::ComPtr<ISpectrumDataset> spectrum = count > 0 ? parts_.viewer.currentSpectrum() : nullptr;
  if (!spectrum) {
    ui::msgBox("You must have a current spectrum in the graph window to perform this operation.  Action aborted!");
    return;
  }
  vornexport::writeFakedata(spectrum.get(), fs::programFolder());
  reinitialiseController();
  ui::msgBox("Out put successful.");
}

void MenuCommands::showSignature() {
  // A form of another type makes the reference cast throw std::bad_cast, which the dispatcher
  // shows.
  auto& form = dynamic_cast<vorninstrument::frmSignature&>(ui::forms().load("frmSignature"));
  form.show(false, &parts_.window);
  // The form borrows the viewer; it does not own it.
  form.gsc = &parts_.viewer;
}

void MenuCommands::setUpInstrument() {
  const auto controller = vorncore::GetSpectrometerController();
  const auto setup = com::createObject<ISetupModule>("TarnexSetup.SetupModule");
  COM_CHECK(setup->Execute(controller.get()));
}

void MenuCommands::writeConfigurationDefaults() {
  // Only an explicit Yes goes on; any other way of closing the box leaves the registry untouched.
  if (ui::msgBox("This action will change system calibration.  It will update system parameters if the devices have "
                 "been modified are a registry error has occured. Consult manuanl or contact service support.  Do you "
                 "want to contine?",
                 ui::vbCritical | ui::vbYesNo) != ui::vbYes)
    return;
  const auto configurator = com::createObject<ISpectrometerConfigurator>("TarnexController.SpectrometerConfigurator");
  // Read before write, on one and the same object: otherwise the write would start from a
  // configurator that had read nothing.
  COM_CHECK(configurator->ReadFromRegistry());
  COM_CHECK(configurator->WriteToRegistry());
}

void MenuCommands::toggleScanList() {
  QWidget* list = parts_.window.DocCtl1;
  // isHidden reports the list's own state. isVisible would also be false while a parent is hidden,
  // and the toggle would then go the wrong way.
  const bool show = list->isHidden();
  list->setVisible(show);
  parts_.window.setToolChecked("mnuScanList", show);
  parts_.window.Form_Resize();
}

// Raising a running analysis program needs a channel between the programs that the platform
// does not have yet: each click starts one.
void MenuCommands::startAnalysis() {
  // The lookup is inside the guarded step as well, so a click does nothing when the program is not
  // found.
  ignoringErrors([&] {
    const std::string& project = parts_.databases.CurrentProjectDbPath;
    std::vector<std::string> arguments;
    // With no project open the program is started without arguments.
    if (!project.empty()) arguments.push_back(project);
    process::start(fs::findCaseInsensitive(programsFolder / kAnalysisProgram), arguments);
  });
}

void MenuCommands::toggleControlPanel() {
  // Chooses the wording only: during an acquisition the panel may be neither opened nor closed.
  const bool open = ui::isFormLoaded("frmVornControlPnl");
  if (parts_.window.AcquisitionActive()) {
    ui::msgBox(open ? "Please wait to close Vorn Control Pnl untill after all scans are complete."
                    : "Please wait to open Vorn Control Pnl untill after all scans are complete.");
    return;
  }
  MoldedMain& window = parts_.window;
  togglePanel("frmVornControlPnl", "mnuVornCntPnl",
              [&window] { ui::forms().load("frmVornControlPnl").show(false, &window); });
}

void MenuCommands::about() { parts_.window.frmHelpInfo({{"lblSoftTitle", kProgramTitle}}); }

void MenuCommands::reinitialiseController() {
  // A running acquisition is left alone, without a message, since initialising the spectrometer
  // would cut into it.
  if (parts_.window.AcquisitionActive()) return;
  COM_CHECK(vorncore::GetSpectrometerController()->InitializeSpectrometer(VARIANT_TRUE));
}

// Whether the form is loaded decides the direction, not the tool's check mark, so a panel closed
// by other means is opened by the next click. The check is set after open() returns; if that
// throws, the mark stays as it was.
void MenuCommands::togglePanel(const char* form, const char* tool, const std::function<void()>& open) {
  if (ui::Form* panel = ui::forms().find(form)) {
    panel->hide();
    // `panel` must not be used after this call.
    panel->unload();
    parts_.window.setToolChecked(tool, false);
    return;
  }
  open();
  parts_.window.setToolChecked(tool, true);
}

}  // namespace vorncap

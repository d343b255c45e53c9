/*
 * Runs the main window: it builds the frame first, then opens the program database, hosts four
 * automation controls and links them to each other. Events from one control are handled here and
 * passed on as late-bound calls to the others, so the controls mostly meet through this window.
 * The program database, the workspace, the current project and the browser's view sit in state_,
 * which start-up fills before a project can be loaded. The control pointers stay null until
 * start-up has made them, and code that Qt may call earlier has to check for that.
 */
#include "frmPlotwise.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "AnalysisBar.h"
#include "ControlEvents.h"
#include "ErrorParts.h"
#include "MenuCommands.h"
#include "PrintTool.h"
#include "frmQPrntdlg.h"
#include "frmQprint.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"
#include "MostRecent.h"
#include "ParameterTexts.h"
#include "dao/Automation.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "registry/Key.h"
#include "schema/ProjectDatabase.h"
#include "ui/DialogService.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Strings.h"

namespace analysis {
namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr const char* kCaption = "Data Analysis";
constexpr const char* kDetectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";

ui::ControlHost* makeHost(const char* progId, QWidget* parent) {
  return new ui::ControlHost(progId, std::make_shared<ui::PropertyBag>(), parent);
}

Variant databaseVariant(std::shared_ptr<dao::Database> db) {
  return Variant(static_cast<IDispatch*>(dao::automationOf(std::move(db)).get()));
}

// Limited before the cast, which could otherwise change the sign: 40000 twips become 32767.
short twips(int pixels) { return static_cast<short>(std::clamp(ui::pixelsToTwips(pixels), -32768, 32767)); }

}  // namespace

frmPlotwise::frmPlotwise(std::string commandLine, QWidget* parent)
    : QMainWindow(parent), commandLine_(std::move(commandLine)) {
  setObjectName("frmPlotwise");
  setWindowTitle(kCaption);
  status_ = new ui::StatusPanels(this);
  status_->addPanel("Idle");
  // Four blank panels follow the first, giving the event handlers their panels 2, 3 and 5.
  for (int i = 2; i <= 5; ++i) status_->addPanel();
  setStatusBar(status_);

  ActiveBar1 = new ui::ToolBands(this);
  ActiveBar1->setObjectName("ActiveBar1");
  BuildAnalysisBar(*ActiveBar1);
  setMenuWidget(ActiveBar1);
  commands_ = std::make_unique<MenuCommands>(*this);
  connect(ActiveBar1, &ui::ToolBands::click, this,
          [this](ui::Tool* tool) { ui::runGuarded([&] { commands_->ActiveBar1_ToolClick(*tool); }); });
  connect(ActiveBar1, &ui::ToolBands::bandOpen, this,
          [this](ui::Band* band) { ui::runGuarded([&] { commands_->ActiveBar1_BandOpen(*band); }); });

  splitter_ = new QSplitter(Qt::Vertical, this);
  setCentralWidget(splitter_);
  face_ = makePlotwiseFace(*this);
  defineQuickPrint();
}

// Only the factories are registered here. They look up the controls when they are used, so this
// can run in the constructor, before any control exists.
void frmPlotwise::defineQuickPrint() {
  ui::forms().define("frmQprint", [] { return new frmQprint(); });
  ui::forms().define("frmQPrntdlg", [this] {
    auto showPage = [this](const QPrintSettings& settings) {
      auto& page = dynamic_cast<frmQprint&>(ui::forms().load("frmQprint"));
      // Without a current spectrum the property need not hold an object; the page then gets a null
      // pointer.
      const Variant spectrum = getProperty(ViewCtl1(), "CSpectrum");
      const long sheet = getProperty(getProperty(Comptbl1(), "Comptbl").pdispVal, "Sheet").toLong();
      page.Fill(settings, spectrum.type() == VT_DISPATCH ? spectrum.pdispVal : nullptr, fs::programFolder(), sheet);
      page.show(false, this);
    };
    return new frmQPrntdlg(fs::programFolder(), showPage, [this] { RunPrintHook(ViewCtl1(), Comptbl1()); });
  });
}

// The controls load after the program database opened: the viewer reads its settings there.
void frmPlotwise::createControls() {
  auto* top = new QSplitter(Qt::Horizontal, splitter_);
  auto* bottom = new QSplitter(Qt::Horizontal, splitter_);
  gproject_ = makeHost("Serdalon.Gproject", top);
  auto* right = new QWidget(top);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(right);
  panel->setObjectName("SSPanel1");
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  for (int i = 0; i < 3; ++i) {
    statText_[i] = new QLineEdit(panel);
    statText_[i]->setObjectName(QString("SStatxt(%1)").arg(i));
    statText_[i]->setReadOnly(true);
    panelLayout->addWidget(statText_[i]);
  }
  rightLayout->addWidget(panel);
  table_ = makeHost("VornViewer.Comptbl", right);
  rightLayout->addWidget(table_, 1);
  // The document control first: the viewer links itself to it when it loads.
  document_ = makeHost("VornViewer.DocCtl", bottom);
  viewer_ = makeHost("VornViewer.ViewCtl", bottom);
  // Although made second, the viewer is moved to the left of the document control.
  bottom->insertWidget(0, viewer_);
  top->setSizes({300, 700});
  bottom->setSizes({700, 300});
  splitter_->setSizes({350, 650});
  // The face is the object through which the hosted controls reach this window's members by name.
  for (auto* each : {gproject_, table_, viewer_, document_}) each->setContainer(face_.get());
  // The document control's place in the window changes when it or either splitter around it moves,
  // so all three are watched. The filters go on after the sizes are set, and the null check on
  // viewer_ is then already satisfied.
  watchedPlaces_ = {splitter_, bottom, document_};
  for (QObject* watched : watchedPlaces_) watched->installEventFilter(this);
  // Made last, so that a handler finds every control and text box in place.
  events_ = std::make_unique<ControlEvents>(*this);
}

frmPlotwise::~frmPlotwise() {
  // The event link goes first, so that controls being torn down no longer call handlers of a
  // window that is itself going.
  events_.reset();
  // The controls go while the window they reach by name is whole; their moves place nothing.
  for (QObject* watched : watchedPlaces_) watched->removeEventFilter(this);
  // Deleted here and not left to the QWidget destructor, which runs only after members such as
  // face_ and state_ are gone.
  delete splitter_;
}

bool frmPlotwise::Load() {
  if (!registry::Key::exists(HKEY_LOCAL_MACHINE, kDetectorKey)) {
    ui::msgBox(
        "The system has not been properly set up.  Please use the Bootrig.exe to launch this program.  This program "
        "will exit.");
    return false;
  }
  // ProgramAbort has its own handler, placed before the general one, and ends the start without a
  // further message.
  try {
    startUp();
    return true;
  } catch (const ProgramAbort&) { return false; } catch (const std::exception& error) {
    const ErrorParts parts = partsOf(error);
    ui::msgBox("An error occured trying to open the Data Analysis App.  The error was '" +
               std::to_string(parts.number) + " " + parts.description + "'");
    return false;
  }
}

void frmPlotwise::startUp() {
  state_.currentView = "project";
  // Fills the database and workspace that the rest of the start-up uses, LoadProject included.
  state_.securedWorkspace = OpenProgramDatabase(state_.programDb);
  createControls();
  // A project that fails to load does not stop the start; the program goes on with currentProject
  // unchanged.
  if (!commandLine_.empty()) LoadProject(commandLine_);
  com::invokeByName(DocCtl1(), "miParent", DISPATCH_PROPERTYPUTREF, {Variant(face_.get())});
  com::invokeByName(Comptbl1(), "programdb", DISPATCH_PROPERTYPUTREF, {databaseVariant(state_.programDb)});
  putProperty(DocCtl1(), "DefaultDataDir", Variant(state_.currentProject));
  for (const char* lock : {"LockProjTxt", "LockExptTxt", "LockAnalysisTxt", "LockExpDesc"})
    callMethod(DocCtl1(), lock, {Variant(true)});
  state_.lines = LineTable::read(*state_.programDb);
  // A named Variant, because instInit takes the database by reference.
  Variant db = databaseVariant(state_.programDb);
  callMethod(ViewCtl1(), "instInit", {Variant::byRef(&db)});
}

// Needs the workspace opened by startUp. An empty path or the bare pattern "*.mdb", in any case,
// is refused without a message.
bool frmPlotwise::LoadProject(const std::string& path) {
  if (path.empty() || vb::LCase(path) == "*.mdb") return false;
  // With an error code, a path that cannot be examined counts as not found instead of throwing.
  std::error_code missing;
  if (!std::filesystem::is_regular_file(path, missing)) {
    ui::msgBox("File not found: " + path, ui::vbExclamation, "Project not found");
    return false;
  }
  setWindowTitle(kCaption);
  try {
    loadIntoWindow(path);
    return true;
  } catch (const std::exception& error) {
    ui::msgBox("Failure to load the project. The error was: " + partsOf(error).description);
    return false;
  }
}

// The steps that can reject the file come first: if opening or checking it throws, the open
// document, the browser and currentProject are still those of the earlier project.
void frmPlotwise::loadIntoWindow(const std::string& path) {
  // Checked for reading only: a file that is no project database stays as it was, byte for byte.
  auto project = state_.securedWorkspace->OpenDatabase(path, false, true);
  serialize::RequireProjectDatabase(*project);
  project->Close();
  addToMostRecent(path);
  if (!getProperty(DocCtl1(), "IsEmpty").toBool()) callMethod(DocCtl1(), "CloseDocPolitely");
  // Each put refreshes the browser: the view goes first, before the browser has the project,
  // and only when it changes, so the project is indexed once.
  if (getProperty(Gproject1(), "SetCurrentView").toString() != state_.currentView)
    putProperty(Gproject1(), "SetCurrentView", Variant(state_.currentView));
  Variant database(path);
  putProperty(Gproject1(), "SetCurrentDatabase", Variant::byRef(&database));
  // Set only once the browser has taken the database, so a failed put leaves the old path
  // standing.
  state_.currentProject = path;
  putProperty(DocCtl1(), "DefaultDataDir", Variant(state_.currentProject));
  // Passed by reference, so the control gets a copy and cannot change currentProject.
  Variant shown(state_.currentProject);
  callMethod(Gproject1(), "DispPath", {Variant::byRef(&shown)});
}

void frmPlotwise::addToMostRecent(const std::string& path) {
  auto recent = state_.programDb->OpenRecordset("qryMostRecent");
  // A path longer than the list's field holds opens all the same, without a place in the list.
  if (static_cast<long>(path.size()) > recent->Fields("ProjectName")->Size()) {
    recent->Close();
    return;
  }
  // Stays 0 when the path is already listed; the clean-up query then gets -4. A new entry numbered
  // 12 gives 8.
  long newest = 0;
  if (!ProjectInMostRecent(*recent, path)) {
    recent->AddNew();
    recent->Fields("ProjectName")->Value(Variant(path));
    // Read before Update, since DAO does not leave the new record current afterwards.
    newest = recent->Fields("nbrsort")->Value().toLong();
    recent->Update();
  }
  // Both marks are true only for an empty recordset, and they must be read before it is closed.
  const bool any = !(recent->Bof() && recent->Eof());
  recent->Close();
  if (!any) return;
  auto clean = state_.programDb->QueryDefs("qryMostRecentClean");
  clean->Parameters("oparm")->Value(Variant(newest - 4));
  clean->Execute();
}

void frmPlotwise::Gproject1_LoadRequested(IDispatch* req, const std::string& dbname, bool replace) {
  try {
    if (callMethod(ViewCtl1(), "IsDPloaded").toBool()) callMethod(ViewCtl1(), "ClearDP");
    Variant db = databaseVariant(state_.securedWorkspace->OpenDatabase(dbname));
    Variant doReplace(replace);
    callMethod(DocCtl1(), "JustForTestingShouldGoAway",
               {Variant::byRef(&db), Variant(req), Variant::byRef(&doReplace)});
  } catch (const std::exception& error) {
    const ErrorParts parts = partsOf(error);
    ui::msgBox("Error loading spectra: (" + parts.source + ") " + parts.description, ui::vbOKOnly,
               ui::applicationTitle());
  }
}

// Has the viewer reload the raw document, finds the dataset with the given id and adds it, with
// the rest of its group, to the viewer. If nothing is reloaded or the id is absent, the result is
// only remembered and the viewer's spectra are not added to.
void frmPlotwise::Gproject1_SpectrumSelected(const std::string& persist, const std::string& db,
                                             const std::string& project, const std::string& exp, long id) {
  // Starts as a null object pointer, which the call below can replace through the reference.
  Variant reloaded(static_cast<IDispatch*>(nullptr)), dbname(db), projectName(project), experiment(exp);
  callMethod(
      ViewCtl1(), "XReloadCDoc",
      {Variant::byRef(&reloaded), Variant::byRef(&dbname), Variant::byRef(&projectName), Variant::byRef(&experiment)});
  if (reloaded.type() != VT_DISPATCH || !reloaded.pdispVal) {
    selection_ = reloaded;
    return;
  }
  IDispatch* datasets = reloaded.pdispVal;
  std::vector<com::ComPtr<IDispatch>> members;
  const long count = getProperty(datasets, "Count").toLong();
  // Item counts from 1. The members are gathered first because the group is known only after the
  // wanted one is found.
  for (long i = 1; i <= count; ++i) members.emplace_back(callMethod(datasets, "Item", {Variant(i)}).pdispVal);
  auto found = std::find_if(members.begin(), members.end(),
                            [&](const auto& each) { return getProperty(each.get(), "ID").toLong() == id; });
  if (found == members.end()) {
    selection_ = reloaded;
    return;
  }
  // Group 0 means ungrouped. With ids 4, 5, 6 in groups 2, 2, 0, choosing 4 adds 4 and 5, while
  // choosing 6 adds 6 alone.
  const long group = getProperty(found->get(), "GroupID").toLong();
  for (const auto& each : members) {
    if (each != *found && (group == 0 || getProperty(each.get(), "GroupID").toLong() != group)) continue;
    // Both marks are set before the viewer receives the dataset, so it arrives hidden and
    // temporary.
    putProperty(each.get(), "Visible", Variant(false));
    putProperty(each.get(), "IsTemp", Variant(true));
    Variant spectrum(each.get()), keep(persist);
    callMethod(ViewCtl1(), "AddSpecObj", {Variant::byRef(&spectrum), Variant::byRef(&keep)});
  }
  // The hook-up, the choice of current spectrum and the repaint wait until the whole group is in,
  // and so happen once per selection.
  callMethod(ViewCtl1(), "HookupSpec");
  com::invokeByName(ViewCtl1(), "CSpectrum", DISPATCH_PROPERTYPUTREF, {Variant(found->get())});
  callMethod(getProperty(ViewCtl1(), "miGSControl").pdispVal, "Repaint");
  callMethod(ViewCtl1(), "UpdateDocList");
  // Until this line the datasets of the previous selection stay held, also when a call above
  // throws.
  selection_ = reloaded;
}

void frmPlotwise::Gproject1_SpectrumUnSelected(const std::string& project, const std::string& exp, long id) {
  Variant projectName(project), experiment(exp), spectrum(id);
  callMethod(ViewCtl1(), "RemoveSpectrumNamed",
             {Variant::byRef(&projectName), Variant::byRef(&experiment), Variant::byRef(&spectrum)});
}

void frmPlotwise::Gproject1_UnSelectTempSpec() { callMethod(ViewCtl1(), "RemoveTempSpec"); }

void frmPlotwise::ViewCtl1_SpectrumChanged(IDispatch* nspec) {
  // A null spectrum leaves the old texts standing; ClearLineStats is what empties them.
  if (!nspec) return;
  const ParameterTexts texts = ParameterTextsOf(nspec);
  statText_[0]->setText(QString::fromStdString(texts.operatorText));
  statText_[1]->setText(QString::fromStdString(texts.dateText));
  statText_[2]->setText(QString::fromStdString(texts.cycleText));
  callMethod(DocCtl1(), "RegionPram", {Variant(texts.regionText)});
}

void frmPlotwise::ViewCtl1_STrack(double kvev, double trackDataX, bool etype) {
  // Errors are dropped, so a failing readout raises no message. If only the line names fail, panel
  // 2 already shows the new position.
  try {
    status_->setPanelText(2, QString::fromStdString(ReadoutText(kvev, trackDataX, etype)));
    status_->setPanelText(3, QString::fromStdString(state_.lines.namesAt(kvev)));
  } catch (const std::exception&) {}
}

void frmPlotwise::DocCtl1_DocStatus(const std::string& msg) { status_->setPanelText(5, QString::fromStdString(msg)); }

void frmPlotwise::ClearLineStats() {
  // The boxes exist only after createControls, so this must not be called earlier.
  for (auto* text : statText_) text->clear();
}

void frmPlotwise::Form_Activate() {
  // Runs at each activation but links the controls once: as soon as the document control has its
  // viewer, nothing more is done and the focus stays where it is.
  if (getProperty(DocCtl1(), "miPlotwise").pdispVal) return;
  com::invokeByName(DocCtl1(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(ViewCtl1())});
  com::invokeByName(Comptbl1(), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(ViewCtl1())});
  gproject_->setFocus();
}

void frmPlotwise::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The event also comes when the window loses activation, hence the second test; the third covers
  // activation before the controls exist.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && viewer_)
    ui::runGuarded([this] { Form_Activate(); });
}

void frmPlotwise::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Qt can send this before the controls are made; placeToolWindows then returns at once.
  placeToolWindows();
}

bool frmPlotwise::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class decides the result, so the watched widgets still
  // get their moves and sizes.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeToolWindows();
  return QMainWindow::eventFilter(watched, event);
}

// The viewer's tool windows open over the document control, at its place in this window.
void frmPlotwise::placeToolWindows() {
  // viewer_ is assigned after document_, so this one test covers both pointers.
  if (!viewer_) return;
  try {
    // The position is relative to this window, not to the screen or the splitter, and is converted
    // from pixels to twips for the viewer.
    const QPoint at = document_->mapTo(this, QPoint(0, 0));
    putProperty(ViewCtl1(), "Docleft", Variant(twips(at.x())));
    putProperty(ViewCtl1(), "Doctop", Variant(twips(at.y())));
  } catch (const std::exception&) {}
}

}  // namespace analysis

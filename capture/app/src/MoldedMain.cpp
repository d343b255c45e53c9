/*
 * Builds the application's main window and joins its parts: the hosted viewer and document
 * control, the script and its grid, the state engine, the project tree, the menu and the run
 * engine. Clicks, focus changes and control events come in through Qt connections or the event
 * sink and go on to the state engine, the menu commands or the run session. The logic behind them
 * calls back through the window's own methods, while COM callers use the nested Face object. The
 * constructor creates widgets first and then the parts that refer to them; attachRunEngine must
 * follow before the run buttons do anything.
 */
#include "MoldedMain.h"

#include <QColor>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QTabBar>
#include <algorithm>
#include <map>
#include <QVBoxLayout>

#include "vorndialogs/AboutBox.h"
#include "BigDisplay.h"
#include "IgnoringErrors.h"
#include "MenuLayout.h"
#include "dao/Recordset.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vorncore/SharedModules.h"
#include "vorndialogs/frmSaveExp.h"
#include "vorndialogs/frmSaveRecipe.h"
#include "vornrun/TimeConversion.h"

namespace vorncap {
namespace {

// The letter's code alone; keyDown takes it as Alt+E only together with kAlt in the shift state.
constexpr int kAltE = 69;
constexpr int kAlt = 4;
constexpr int kF2 = 113;
// In twips, like the design positions below. It is where the header ends: ScriptView, the lowest
// control there, reaches 450 + 420 = 870.
constexpr int kSplitterTop = 870;
// Twips taken off the client's width, so the splitter stops short of the right edge.
constexpr int kSplitterMargin = 100;

// A control placed at its design place, in twips; without a design size, as large as its text.
template <class Control>
Control* placed(Control* control, const char* name, int left, int top, int width = 0, int height = 0) {
  control->setObjectName(name);
  // The QWidget:: prefix makes these calls take pixels even where Control has a move or resize of
  // its own.
  control->QWidget::move(ui::twipsToPixels(left), ui::twipsToPixels(top));
  // A width of 0 means that no design size was given; the height is then ignored.
  if (width)
    control->QWidget::resize(ui::twipsToPixels(width), ui::twipsToPixels(height));
  else
    control->adjustSize();
  return control;
}

// The width a control needs to show its caption whole in its font, at least its design width.
int fittedWidth(QWidget* control) {
  // The button comes first because its caption is measured by hand; other captioned controls go by
  // their size hint.
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    QStyleOptionButton option;
    option.initFrom(button);
    // What the style draws around the caption: the button's whole width less the part left for its
    // contents.
    const int frame =
        button->width() - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    // The & marks an access key and takes no room, so "&Clear" is measured as "Clear". A caption
    // narrower than the design leaves the width alone.
    return std::max(button->width(),
                    button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + frame);
  }
  if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) || qobject_cast<QGroupBox*>(control) ||
      qobject_cast<QTabBar*>(control))
    return std::max(control->width(), control->sizeHint().width());
  // Text boxes end up here and keep their design width, whatever they contain.
  return control->width();
}

// Grows the header's controls to their captions where the machine's font is wider than the
// design's, and moves what stands right of a grown control over by as much, keeping the design's
// gaps; the controls of one design column (one left edge) move together.
void fitToCaptions(const std::vector<QWidget*>& controls) {
  // Taken before anything moves. Rows and gaps are judged by these rectangles, since the live ones
  // change as the columns are placed.
  std::map<QWidget*, QRect> design;
  // Keyed by left edge, so the loop below takes the columns from left to right and what stands to
  // the left is already in place.
  std::map<int, std::vector<QWidget*>> columns;
  for (QWidget* control : controls) {
    design[control] = control->geometry();
    columns[control->x()].push_back(control);
  }
  // Two controls share a row if they overlap by more than 2 pixels in height. Spans 0 to 18 and 16
  // to 34 give 18 - 16 = 2 and count as separate rows, so controls that barely touch do not push
  // each other.
  const auto sameRow = [](const QRect& a, const QRect& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 2;
  };
  constexpr int kLeastGap = 4;
  std::vector<QWidget*> done;
  for (const auto& [left, members] : columns) {
    // Starts from the design place and can only grow, so no column moves to the left.
    int newLeft = left;
    // The column must clear each placed control that shares a row with one of its members. If such
    // a control ended at 100 in the design and this column began at 110, the gap is 10; once the
    // control has grown to end at 130, the column starts at 140. Gaps below kLeastGap are widened
    // to it.
    for (QWidget* member : members)
      for (QWidget* before : done)
        if (sameRow(design[before], design[member]))
          newLeft = std::max(newLeft, before->geometry().right() + std::max(kLeastGap, left - design[before].right()));
    for (QWidget* member : members) member->setGeometry(newLeft, member->y(), fittedWidth(member), member->height());
    // Added after the whole column is placed, so members of one column are not compared with each
    // other.
    done.insert(done.end(), members.begin(), members.end());
  }
}

// Shows a recipe dialog modally with the fields, which take what the operator left.
template <class Dialog>
void exchangeFields(Dialog& dialog, vorncore::RecipeFields& fields, QWidget* owner) {
  // A template because the recipe and the experiment dialog are different types that share these
  // four text boxes by name.
  dialog.ProjectTxt->setText(QString::fromStdString(fields.project));
  dialog.CategoryTxt->setText(QString::fromStdString(fields.category));
  dialog.RecipeTxt->setText(QString::fromStdString(fields.recipe));
  dialog.RecipeDescTxt->setText(QString::fromStdString(fields.description));
  // Modal: the call returns when the operator has closed the dialog, and the boxes are read after
  // that.
  dialog.show(true, owner);
  // Written back however the dialog was closed. A caller that must respect a cancel has to look at
  // the dialog's UserResponse, not at the fields.
  fields = {dialog.ProjectTxt->text().toStdString(), dialog.CategoryTxt->text().toStdString(),
            dialog.RecipeTxt->text().toStdString(), dialog.RecipeDescTxt->text().toStdString()};
}

}  // namespace

// The window's members that its controls and the script object reach by name.
class MoldedMain::Face : public com::Object<_MoldedMainImpl<MoldedMain::Face>> {
 public:
  explicit Face(MoldedMain& window) : window_(&window) {}
  // Cuts the link at the start of the window's destruction. The QPointer would clear itself only
  // in the QObject part of the destructor, when the window's members are already gone.
  void detach() { window_.clear(); }

 private:
  // Declares the interface members that are defined one by one below the class.
  TARNEX_DECL__MOLDEDMAIN

  MoldedMain& window() const {
    // COM callers can hold the object longer than the window lives. Each member below that needs
    // the window comes through here, so a late call fails with this text and does not touch a
    // destroyed window.
    if (!window_) com::fail("The main window is closed");
    return *window_;
  }

  QPointer<MoldedMain> window_;
};

com::Bstr MoldedMain::Face::appPath() { return com::Bstr(window().AppPath()); }
com::Bstr MoldedMain::Face::currentProject() { return com::Bstr(window().CurrentProject()); }
bool MoldedMain::Face::avoidsetfocus() { return window().avoidsetfocus(); }
void MoldedMain::Face::setAvoidsetfocus(bool newVal) { window().avoidsetfocus(newVal); }
// Passes on four values in every case, whether or not the action uses them; the copies no longer
// depend on the caller's VARIANTs.
void MoldedMain::Face::stateEng(std::string_view action, const VARIANT& parm1, const VARIANT& parm2,
                                const VARIANT& parm3, const VARIANT& parm4) {
  window().StateEng(std::string(action),
                    {com::Variant(parm1), com::Variant(parm2), com::Variant(parm3), com::Variant(parm4)});
}
void MoldedMain::Face::fillList() { window().FillList(); }
void MoldedMain::Face::setTreeProject(std::string_view saved, std::string_view project, std::string_view experiment) {
  window().SetTreeProject(std::string(saved), std::string(project), std::string(experiment));
}
com::ComPtr<IDispatch> MoldedMain::Face::getPgraph() { return com::ComPtr<IDispatch>(window().GetPgraph()); }
void MoldedMain::Face::showMotionControlPnl(bool show) { window().ShowMotionControlPnl(show); }
// Saving a project before another is opened needs nothing of the window.
com::Variant MoldedMain::Face::saveProject() { return {}; }
// This and the members below read and write the window's runFields() directly, so a script and the
// run code see the same numbers.
com::Variant MoldedMain::Face::nscans() { return com::Variant(static_cast<LONG>(window().runFields().nscans)); }
// Takes whatever type the script supplies and converts it to a long; the getter above answers with
// a LONG.
void MoldedMain::Face::setNscans(const VARIANT& newVal) { window().runFields().nscans = com::Variant(newVal).toLong(); }
bool MoldedMain::Face::nscansFncTis() { return window().runFields().nscansFncTis; }
void MoldedMain::Face::setNscansFncTis(bool newVal) { window().runFields().nscansFncTis = newVal; }
LONG MoldedMain::Face::totalDwell() { return window().runFields().TotalDwell; }
void MoldedMain::Face::setTotalDwell(LONG newVal) { window().runFields().TotalDwell = newVal; }
DATE MoldedMain::Face::elapseTime() { return window().runFields().ElapseTime; }
void MoldedMain::Face::setElapseTime(DATE newVal) { window().runFields().ElapseTime = newVal; }
DATE MoldedMain::Face::timeEnd() { return window().runFields().TimeEnd; }
void MoldedMain::Face::setTimeEnd(DATE newVal) { window().runFields().TimeEnd = newVal; }
double MoldedMain::Face::adjEtchSec() { return window().runFields().AdjEtchSec; }
void MoldedMain::Face::setAdjEtchSec(double newVal) { window().runFields().AdjEtchSec = newVal; }

// The order of the steps carries the dependencies. The adapters need the control hosts, the state
// engine, tree and loader take references to the adapters and the script object, and the menu
// takes the loader. Moving a part above something it refers to would dereference an empty pointer.
MoldedMain::MoldedMain(vorncore::RunEnginePort& run)
    : ui::Form("MoldedMain"),
      runEngine_(run),
      databases_(vorncore::programDatabases()),
      keys_(*this, [this](int& keyCode, int& shift) { keyDown(keyCode, shift); }) {
  setWindowTitle(kProgramTitle);
  createControls();
  // The design's size, for a window that is not maximised; it is made maximised.
  resize(14625, 11400);
  setWindowState(Qt::WindowMaximized);
  layOutControls();
  // The cast picks the interface whose IDispatch is stored; the destructor goes back through the
  // same interface to reach the Face.
  face_ = com::ComPtr<IDispatch>(static_cast<_MoldedMain*>(com::make<Face>(*this).get()));
  viewer_ = std::make_unique<HostedViewer>(pgraph1->control());
  documents_ = std::make_unique<HostedDocCtl>(DocCtl1->control());
  script_ = std::make_unique<vornscript::VornScript>(*this, this);
  // The script learns of its window before the script object, engine and tree are built on it.
  script_->MainWindow(this);
  scriptObject_ = std::make_unique<ScriptObject>(*script_, *this);
  engine_ = std::make_unique<StateEngine>(
      StateEngineParts{*scriptObject_, *this, *documents_, *viewer_, runEngine_, databases_});
  // The tree does not touch the header's text boxes itself; the two callbacks let it clear them or
  // have them read again.
  tree_ = std::make_unique<ProjectTree>(ProjectTreeParts{*TreeView1_, RecipeView_, databases_, *this, *documents_,
                                                         *scriptObject_, [this] { clearNameFields(); },
                                                         [this] { showNameFields(); }});
  loader_ = std::make_unique<vorncore::ProjectLoader>(databases_, *this, *documents_, *scriptObject_);
  // Subscribes late, since ListUpdate uses the tree and the script object as soon as an event
  // arrives.
  events_ = std::make_unique<ControlEvents>(
      pgraph1->control(), DocCtl1->control(),
      ControlEventHandlers{[this](double energy, double counts, bool axis) { STrack(energy, counts, axis); },
                           [this](const std::string& message) { docStatus(message); }, [this] { ListUpdate(); }});
  menu_ = std::make_unique<MenuCommands>(MenuParts{*this, databases_, *loader_, *documents_, *viewer_, *script_});
  // Last, because the connected handlers use menu_ and the engine.
  connectControls();
}

MoldedMain::~MoldedMain() {
  // Goes first, so that a control or script still holding the Face is refused from here on.
  static_cast<Face*>(static_cast<_MoldedMain*>(face_.get()))->detach();
  // Ends the event subscriptions while the controls and the handlers' targets still exist.
  events_.reset();
  // The grid shows the sheet, a member that goes before the window's children.
  delete Xscript;
}

// Qt parents own the widgets made here, so the stored pointers are for access and not for
// deletion. Header controls stand at fixed design places on `client`; the panes below them are
// placed by nested splitters.
void MoldedMain::createControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ActiveBar1 = new ui::ToolBands(this);
  ActiveBar1->setObjectName("ActiveBar1");
  BuildMenuLayout(*ActiveBar1);
  layout->addWidget(ActiveBar1);
  auto* client = new QWidget(this);
  client->setObjectName("client");
  layout->addWidget(client, 1);
  StatusBar1 = new ui::StatusPanels(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(ui::twipsToPixels(375));
  // Panels are addressed by number. Five are added in all, and STrack writes to 2 and 4, so a
  // panel inserted between them would shift its texts.
  StatusBar1->addPanel("Idle");
  for (const char* toolTip : {"System Status", "Current function executing", "Time remaining this function"})
    StatusBar1->addPanel({}, toolTip);
  StatusBar1->addPanel();
  layout->addWidget(StatusBar1);

  Label1 = placed(new QLabel("User", client), "Label1", 3240, 0);
  UserTxt_ = placed(new ui::TextBox(client), "UserTxt", 3720, 0, 1410, 285);
  UserTxt_->setToolTip("Enter Operator name.");
  Label2 = placed(new QLabel("Recipe", client), "Label2", 1560, 240);
  Experimentname_ = placed(new ui::data::BoundTextBox(client), "Experimentname", 1560, 480, 1455, 285);
  Experimentname_->setToolTip("Recipe name if it available.");
  Label4 = placed(new QLabel("Desc", client), "Label4", 3240, 240);
  ExperimentDesc = placed(new ui::data::BoundTextBox(client), "ExperimentDesc", 3240, 480, 1905, 285);
  ExperimentDesc->setToolTip("Description of selected Recipe if available");
  // Hidden but in use: it is bound to the record like the visible fields and supplies the project
  // name.
  CategoryTxt = placed(new ui::data::BoundTextBox(client), "CategoryTxt", 960, 0, 600, 285);
  CategoryTxt->hide();
  // Two data sources without a visible face: this one feeds the three header fields, ExpListRS_ is
  // what the grid's row position is read from and moved in.
  ExperimentRS_ = placed(new ui::data::DataControl(client), "ExperimentRS", 0, 0);
  ExpListRS_ = placed(new ui::data::DataControl(client), "ExpListRS", 0, 0);
  ExperimentRS_->hide();
  ExpListRS_->hide();
  // Each field shows one column of the header record and starts locked, so that it displays
  // without taking typing.
  const std::pair<ui::data::BoundTextBox*, const char*> bound[] = {
      {Experimentname_, "experiment name"}, {ExperimentDesc, "experiment desc"}, {CategoryTxt, "project name"}};
  for (const auto& [field, name] : bound) {
    field->DataSource(ExperimentRS_);
    field->DataField(name);
    field->setLocked(true);
  }

  ScriptView = placed(new QGroupBox(client), "ScriptView", 120, 450, 1245, 420);
  auto* views = new QHBoxLayout(ScriptView);
  views->setContentsMargins(2, 0, 2, 0);
  RecipeView_.setObjectName("RecipeView");
  views->addWidget(RecipeView_.add(0, "Recipe", ScriptView));
  views->addWidget(RecipeView_.add(1, "Experiment", ScriptView));
  RecipeView_.option(0)->setObjectName("RecipeView0");
  RecipeView_.option(1)->setObjectName("RecipeView1");
  RecipeView_.option(0)->setToolTip("Verw Recipe Tree.  Select Recipe from tree.");
  RecipeView_.option(1)->setToolTip("View Experiment Tree.  Select Experiment from Tree.");
  // The window opens with the recipe tree chosen; 1 would choose the experiments.
  RecipeView_.setValue(0);

  // The order of the tabs has a meaning: the first stands for the normal copy and the second for
  // the last run, and connectControls and ListUpdate depend on it.
  ScriptTab_ = placed(new ui::TabStrip(client), "ScriptTab", 6000, 0, 2010, 345);
  ScriptTab_->addTab("N&ormal");
  ScriptTab_->addTab("Last Runnin&g");
  // Shown, so that the operator sees which copy the grid holds.
  ScriptTab_->setToolTip("You may compose a new MRS while running the current MRS in Last Running MRS ");
  Appendchk_.setParent(this);
  Appendchk_.setObjectName("Appendchk");
  placed(Appendchk_.add(0, "Append", client), "Appendchk0", 6000, 480)
      ->setToolTip("Append a new region at end of current Experiment if run is selected.");
  placed(Appendchk_.add(1, "Over Write", client), "Appendchk1", 6960, 480)
      ->setToolTip("Overwrite current Experiment if run is selected.");
  // Overwrite is the starting choice, and both options begin hidden.
  Appendchk_.setValue(1);
  for (int i = 0; i < 2; ++i) Appendchk_.option(i)->hide();

  RunBtn = placed(new QPushButton("Run", client), "RunBtn", 8250, 0, 705, 285);
  RunBtn->setToolTip("Run all regions of MRS");
  RunFromBtn = placed(new QPushButton("Run 1", client), "RunFromBtn", 8250, 280, 705, 285);
  RunFromBtn->setToolTip("Run only current Region of MRS");
  RunToEnd = placed(new QPushButton("Run >", client), "RunToEnd", 8250, 560, 705, 285);
  RunToEnd->setToolTip("Run from current region to end of MRS");
  PauseBtn = placed(new QPushButton("Pause", client), "PauseBtn", 8970, 0, 735, 855);
  PauseBtn->setToolTip("toggle between pause and run.");
  Rewind = placed(new QPushButton("Stop", client), "Rewind", 9720, 0, 735, 855);
  Rewind->setToolTip("Stop at end of current scan in scanning modes.");
  cancelbtn = placed(new QPushButton("Abort", client), "cancelbtn", 10470, 0, 735, 855);
  cancelbtn->setToolTip("Immeate Abort of data collection.");

  // Runs after all listed controls have their design geometry, which it takes as the measure. The
  // text boxes are listed although they do not grow, so that they move over and keep others clear.
  // CategoryTxt is hidden and left out, so it claims no room.
  fitToCaptions({Label1, UserTxt_, Label2, Experimentname_, Label4, ExperimentDesc, ScriptView, ScriptTab_,
                 Appendchk_.option(0), Appendchk_.option(1), RunBtn, RunFromBtn, RunToEnd, PauseBtn, Rewind,
                 cancelbtn});

  // The size is provisional: layOutControls fits the splitter to the client area later.
  SSSplitter1 = placed(new QSplitter(Qt::Vertical, client), "SSSplitter1", 45, kSplitterTop, 14430, 8220);
  auto* top = new QSplitter(Qt::Horizontal, SSSplitter1);
  auto* bottom = new QSplitter(Qt::Horizontal, SSSplitter1);
  TreeView1_ = new ui::KeyedTree(top);
  TreeView1_->setObjectName("TreeView1");
  Xscript = new ui::grid::SheetView(sheet, top);
  Xscript->setObjectName("Xscript");
  Xscript->hide();
  SSPanel1 = new QWidget(top);
  SSPanel1->setObjectName("SSPanel1");
  struct RowButton {
    QPushButton** button;
    const char *name, *caption, *tip;
    int top;
  };
  // Holds the address of each pointer member, so the loop can create the button and store it in
  // one step. The last field is its top in twips.
  const RowButton rowButtons[] = {{&DupBtn, "DupBtn", "&Clear", "Dupplicate current region ", 30},
                                  {&UpBtn, "UpBtn", "Up", "Move Yellow region marker up one region.", 480},
                                  {&DownBtn, "DownBtn", "Dn", "Move yellow region marker down one region", 900},
                                  {&NewBtn, "NewBtn", "&A", "Add new region at bottom of list.", 1290},
                                  {&delBtn, "delBtn", "&X", "Delete current region.", 1770},
                                  {&MUP, "MUP", "M^", "Move Current region Up", 2250},
                                  {&MDN, "MDN", "Mv", "Move Current region down", 2640}};
  // Found in the first pass and applied in the second, so the column is as wide as its widest
  // caption needs and the buttons line up.
  int rowButtonWidth = 0;
  for (const auto& row : rowButtons) {
    *row.button = placed(new QPushButton(row.caption, SSPanel1), row.name, 0, row.top, 430, 375);
    (*row.button)->setToolTip(row.tip);
    rowButtonWidth = std::max(rowButtonWidth, fittedWidth(*row.button));
  }
  for (const auto& row : rowButtons) (*row.button)->resize(rowButtonWidth, (*row.button)->height());
  SSPanel1->setFixedWidth(rowButtonWidth + ui::twipsToPixels(20));
  // Hidden after the widths are set, so its caption has counted towards the panel's width.
  DupBtn->hide();
  // The panes share what the splitter gains in their design proportions.
  top->setStretchFactor(0, 4830);
  top->setStretchFactor(1, 8910);
  // A stretch factor of 0 and the fixed width keep the button panel from sharing in the splitter's
  // growth; the next line stops the operator from dragging it shut.
  top->setStretchFactor(2, 0);
  top->setCollapsible(2, false);
  // The document control first: the viewer links itself to it when it is made.
  DocCtl1 = new ui::ControlHost("VornViewer.DocCtl", std::make_shared<ui::PropertyBag>(), bottom);
  DocCtl1->setObjectName("DocCtl1");
  pgraph1 = new ui::ControlHost("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), bottom);
  pgraph1->setObjectName("pgraph1");
  // Creation put the document control at index 0. This moves the viewer to the left of it, and the
  // factors below count on that order.
  bottom->insertWidget(0, pgraph1);
  bottom->setStretchFactor(0, 8790);
  bottom->setStretchFactor(1, 5490);
  SSSplitter1->setStretchFactor(0, 3030);
  SSSplitter1->setStretchFactor(1, 5040);

  Pop1 = new ui::PopupMenu(this);
  Pop1->setObjectName("Pop1");
  Pop2 = new ui::PopupMenu(this);
  Pop2->setObjectName("Pop2");
  // The three timers share one interval and start switched off; whoever needs one has to enable
  // it.
  for (ui::Timer* timer : {&EtchTimer_, &ScannedTimer_, &UnScannedtimer_}) {
    timer->setInterval(200);
    timer->setEnabled(false);
  }
}

// The splitter fills the window below its top, the row buttons stand at the panel's left edge.
void MoldedMain::layOutControls() {
  QWidget* client = SSSplitter1->parentWidget();
  // Before the first layout the client can be smaller than the margin or the splitter's top, which
  // makes these values zero or negative. The tests below then keep the old size.
  const int width = client->width() - ui::twipsToPixels(kSplitterMargin);
  const int height = client->height() - SSSplitter1->y();
  if (width > 0) SSSplitter1->resize(width, SSSplitter1->height());
  if (height > 0) SSSplitter1->resize(SSSplitter1->width(), height);
  // The panes take their design proportions once the splitter has a size.
  if (!panesPlaced_ && width > 0 && height > 0) {
    // Done once. Repeating it on each resize would throw away the pane sizes that the operator has
    // dragged.
    panesPlaced_ = true;
    // 3030 + 5040 = 8070, so a height of 807 pixels is split into 303 for the tree and grid and
    // 504 for the viewer and document.
    SSSplitter1->setSizes({height * 3030 / 8070, height * 5040 / 8070});
    // The row buttons' panel keeps its own width; the tree and the grid share the rest.
    const int panes = width - SSPanel1->width();
    // 4830 + 8910 = 13740: with 1374 pixels to share, the tree gets 483 and the grid 891.
    static_cast<QSplitter*>(SSSplitter1->widget(0))
        ->setSizes({panes * 4830 / 13740, panes * 8910 / 13740, SSPanel1->width()});
    static_cast<QSplitter*>(SSSplitter1->widget(1))->setSizes({width * 8790 / 14280, width * 5490 / 14280});
  }
  for (QPushButton* button : {DupBtn, UpBtn, DownBtn, NewBtn, delBtn, MUP, MDN}) button->move(0, button->y());
}

void MoldedMain::resizeEvent(QResizeEvent* event) {
  // The base class handles the event first; the window's own arrangement follows on the new size.
  ui::Form::resizeEvent(event);
  Form_Resize();
}

void MoldedMain::Form_Resize() {
  // The client area has its new size once the layout has run.
  layout()->activate();
  layOutControls();
}

void MoldedMain::connectControls() {
  connect(ActiveBar1, &ui::ToolBands::click, this, [this](ui::Tool* tool) {
    // menu_ is looked up when the click arrives, not when the connection is made.
    ui::runGuarded([&] { menu_->ActiveBar1_Click(tool->name().toStdString(), tool->id()); });
  });
  connect(ScriptTab_, &ui::TabStrip::click, this, [this] {
    ui::runGuarded([&] {
      // The strip counts from 0, the rest of the program from 1. Choosing the second tab gives 2
      // and sends LastRunBtn.
      const int tab = ScriptTab_->selected() + 1;
      if (tab == 1) StateEng("NormalBtn");
      if (tab == 2) StateEng("LastRunBtn");
    });
  });
  nameFieldFocus(CategoryTxt, "Proj");
  nameFieldFocus(Experimentname_, "Exp");
  nameFieldFocus(ExperimentDesc, "comment");
  // The view receives the focus events and its viewport the mouse events, so the filter has to sit
  // on both.
  Xscript->installEventFilter(this);
  Xscript->viewport()->installEventFilter(this);
  // Without tracking, moves would be reported only while a button is down, and the grid would not
  // take the focus as the pointer passes over it.
  Xscript->viewport()->setMouseTracking(true);
  // The document control can change its place in the window because a parent moved, with no move
  // event of its own; hence the filter on its parent and on the outer splitter too.
  for (QWidget* moving : {static_cast<QWidget*>(DocCtl1), DocCtl1->parentWidget(), static_cast<QWidget*>(SSSplitter1)})
    moving->installEventFilter(this);
  placeToolWindows();
}

// The viewer's tool windows open over the document control, at its place in this window.
void MoldedMain::placeToolWindows() {
  // The properties take 16-bit values, so large positions are clamped first. At 15 twips to the
  // pixel, 2200 pixels make 33000, which is sent as 32767 and does not wrap to a negative number.
  const auto twips = [](int pixels) {
    return com::Variant(static_cast<short>(std::clamp(ui::pixelsToTwips(pixels), -32768, 32767)));
  };
  // A viewer that rejects a value must not stop a move or resize. Both values are in one step, so
  // a failure of the first skips the second.
  ignoringErrors([&] {
    const QPoint at = DocCtl1->mapTo(this, QPoint(0, 0));
    com::putProperty(pgraph1->control(), "Docleft", twips(at.x()));
    com::putProperty(pgraph1->control(), "Doctop", twips(at.y()));
  });
}

// A name changed while the field held the focus goes to the state engine.
void MoldedMain::nameFieldFocus(ui::data::BoundTextBox* field, const char* kind) {
  // The filter does the other half: it stores the field's text in focusTexts_ when the focus
  // arrives, and the handler below compares with it.
  field->installEventFilter(this);
  connect(field, &ui::data::BoundTextBox::lostFocus, this, [this, field, kind] {
    ui::runGuarded([&] {
      const std::string text = field->text().toStdString();
      // A change of case alone does not count: "abc" turned into "ABC" is not reported.
      if (ui::equalNoCase(text, focusTexts_[field].toStdString())) return;
      // `kind` tells the engine which of the three names changed. The pointer is kept until the
      // focus leaves, so it has to be a string literal or live as long.
      StateEng("NameChange", {com::Variant(kind), com::Variant(text)});
    });
  });
}

bool MoldedMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The cast is null for other watched objects, so this applies to the name fields alone.
    if (auto* field = qobject_cast<ui::data::BoundTextBox*>(watched)) focusTexts_[field] = field->text();
    if (watched == Xscript) gridHasFocus_ = true;
  }
  if (event->type() == QEvent::FocusOut && watched == Xscript) gridHasFocus_ = false;
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      (watched == DocCtl1 || watched == DocCtl1->parentWidget() || watched == SSSplitter1))
    placeToolWindows();
  // Hovering gives the grid the focus unless it has it already or avoidsetfocus_ is set, a flag
  // that COM callers can switch through the Face.
  if (event->type() == QEvent::MouseMove && watched == Xscript->viewport() && !gridHasFocus_ && !avoidsetfocus_)
    Xscript->setFocus();
  // Nothing is swallowed here: the events above are observed and then go on to the base class.
  return ui::Form::eventFilter(watched, event);
}

void MoldedMain::clearNameFields() {
  for (auto* field : {CategoryTxt, Experimentname_, ExperimentDesc}) field->clear();
}

// The working copy's header read again.
void MoldedMain::showNameFields() {
  // With no record set open, the fields stay as they are. Requery comes first, so that
  // UpdateControls shows fresh values.
  if (auto rows = ExperimentRS_->Recordset()) {
    rows->Requery();
    ExperimentRS_->UpdateControls();
  }
}

void MoldedMain::keyDown(int& keyCode, int& shift) {
  if (keyCode == kAltE && shift == kAlt) sheet.EditMode(true);
  if (keyCode == kF2 && shift == 0) showBigDisplay();
}

// Setting `cancel` keeps the window open. An open position table is refused first, then a running
// scan, known from the engine or from the script's own flag.
void MoldedMain::queryUnload(bool& cancel) {
  if (vorncore::IsFormLoaded("TblPosM")) {
    ui::msgBox("You must close the Position Table befor this program can be closed.");
    cancel = true;
    return;
  }
  if (runEngine_.AcquisitionActive() || script_->inscan) {
    ui::msgBox("You may not close this program without first stoping the currently running scan.");
    cancel = true;
    return;
  }
  // Reached only when closing is allowed; a refusal above keeps the motor control and the script's
  // parent.
  motors_.reset();
  script_->MyParent = nullptr;
}

void MoldedMain::StateEng(const std::string& action, const StateEngine::Values& values) {
  engine_->StateEng(action, values);
}

void MoldedMain::SetTreeProject(const std::string& saved, const std::string& project, const std::string& experiment) {
  tree_->SetTreeProject(saved, project, experiment);
}

void MoldedMain::ShowMotionControlPnl(bool show) {
  // The tool toggles the panel, so it is clicked only when the panel's state differs from the one
  // asked for. Asking for an open panel again does nothing.
  if (show != vorncore::IsFormLoaded("frmMotion")) ActiveBar1_Click("mnuMotionPnl");
}

// A call from code names the tool: the first of that name gives its identifier.
void MoldedMain::ActiveBar1_Click(const std::string& tool) {
  const auto found = toolsNamed(tool);
  menu_->ActiveBar1_Click(tool, found.empty() ? 0 : found.front()->id());
}

void MoldedMain::showBigDisplay() {
  ui::Form* display = ui::forms().find("BigDisplay");
  // Not kept in a member: later calls find the form by its name. The callback lets the display
  // clear the tool's check mark.
  if (!display) display = new vorncap::BigDisplay([this] { setToolChecked("mnuBigDisp", false); });
  display->show(false, this);
  display->raise();
  display->activateWindow();
}

void MoldedMain::BigDisplay(const std::string& text) {
  // The text is dropped when no display is open. The static cast relies on the form name belonging
  // to that one class.
  if (auto* display = static_cast<vorncap::BigDisplay*>(ui::forms().find("BigDisplay")))
    display->stat1->setPlainText(QString::fromStdString(text));
}

void MoldedMain::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void MoldedMain::setBusyPointer(bool busy) {
  // Qt stacks override cursors, so each call with true needs one with false; an unmatched one
  // leaves the wait cursor on.
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

int MoldedMain::toolCount(const std::string& band) const {
  ui::Band* found = ActiveBar1->band(QString::fromStdString(band));
  // An unknown band counts as empty. removeTool and addTool use the band without such a test, so
  // for them it must exist.
  return found ? static_cast<int>(found->tools().size()) : 0;
}

void MoldedMain::removeTool(const std::string& band, const std::string& name) {
  ActiveBar1->band(QString::fromStdString(band))->removeTool(QString::fromStdString(name));
}

void MoldedMain::addTool(const std::string& band, const vorncore::Tool& tool) {
  ui::Tool* added =
      ActiveBar1->band(QString::fromStdString(band))
          ->addTool(QString::fromStdString(tool.name), ui::ToolKind::Button, QString::fromStdString(tool.caption));
  // The id comes back with the click, which is how a recent-database entry tells the menu which
  // row to open.
  added->setId(static_cast<int>(tool.id));
  if (tool.firstEntry) added->setGroupMark(1);
}

// Gathers at most one tool from each band, then the one the bar itself knows by that name. Banded
// tools come first, which decides whose id ActiveBar1_Click takes.
std::vector<ui::Tool*> MoldedMain::toolsNamed(const std::string& name) const {
  const QString wanted = QString::fromStdString(name);
  std::vector<ui::Tool*> found;
  for (ui::Band* band : ActiveBar1->bands())
    if (ui::Tool* tool = band->tool(wanted)) found.push_back(tool);
  if (ui::Tool* loose = ActiveBar1->tool(wanted)) found.push_back(loose);
  return found;
}

void MoldedMain::setToolChecked(const std::string& tool, bool checked) {
  for (ui::Tool* found : toolsNamed(tool)) found->setChecked(checked);
}

void MoldedMain::setStatusText(int panel, const std::string& text) {
  StatusBar1->setPanelText(panel, QString::fromStdString(text));
}

void MoldedMain::stateEngine(const std::string& action, const std::vector<com::Variant>& values) {
  StateEng(action, values);
}

bool MoldedMain::LoadProject(const std::string& path) {
  loader_->LoadProject(path);
  // Success is judged by the result: the load counts if the current project is now the path asked
  // for, ignoring case.
  return ui::equalNoCase(databases_.CurrentProjectDbPath, path);
}

void MoldedMain::setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) {
  SetTreeProject(saved, category, recipe);
}

// The motion panel keeps the state of its "Motors" button in the button's tag.
std::string MoldedMain::motorsEnableTag() const {
  ui::Form* panel = ui::forms().find("frmMotion");
  QWidget* button = panel ? panel->findChild<QWidget*>("cmdEnableMotors") : nullptr;
  // The tag is empty both when the panel is closed and when it has no such button, so a caller
  // cannot tell these apart.
  return button ? button->property("Tag").toString().toStdString() : std::string();
}

// Converts between the strip's count from 0 and the program's from 1: tab 2 is the strip's index
// 1.
short MoldedMain::ScriptTab() const { return static_cast<short>(ScriptTab_->selected() + 1); }
void MoldedMain::ScriptTab(short tab) { ScriptTab_->select(tab - 1); }

std::vector<vorncore::TreeNode> MoldedMain::TreeView1() const {
  std::vector<vorncore::TreeNode> nodes;
  std::map<const QTreeWidgetItem*, int> indexes;
  for (QTreeWidgetItemIterator it(TreeView1_); *it; ++it) {
    const QTreeWidgetItem* node = *it;
    // Nodes are numbered from 1 in the order visited, which leaves 0 to mean "no parent". The
    // iterator reaches a parent before its children, so the lookup below finds its number: a root
    // with one child gives 1 with parent 0, then 2 with parent 1.
    indexes[node] = static_cast<int>(nodes.size()) + 1;
    nodes.push_back({ui::KeyedTree::key(node).toStdString(), node->text(0).toStdString(),
                     node->parent() ? indexes[node->parent()] : 0, ui::KeyedTree::tag(node).toLong(),
                     node == TreeView1_->currentItem()});
  }
  return nodes;
}

void MoldedMain::TreeView1Selected(int node) {
  QTreeWidgetItemIterator it(TreeView1_);
  // Walks in the same order as TreeView1(), so its numbers fit: node 3 takes two steps. A number
  // of 0 or less, or one past the end, leaves nothing selected.
  for (int i = 1; *it && i < node; ++i) ++it;
  TreeView1_->setCurrentItem(node > 0 ? *it : nullptr);
}

std::string MoldedMain::CurrentProject() const { return databases_.CurrentProjectDbPath; }

void MoldedMain::STrack(double position, double counts, bool energyAxis) {
  // The cursor's text goes to one panel and the spectral lines found at that position to another.
  setStatusText(2, CursorText(position, counts, energyAxis));
  setStatusText(4, LinesAt(position, spectralLines_));
}

void MoldedMain::ListUpdate() {
  FillList();
  const vornscript::CopyType shown = vornscript::copyTypeOfTab(ScriptTab());
  // The quick copy has no place in the tree, so only the list is refilled.
  if (shown == vornscript::CopyType::Quick) return;
  std::string database, project, experiment, saved;
  if (shown == vornscript::CopyType::Normal)
    scriptObject_->GetNormalScripDetails(database, project, experiment, saved);
  else
    scriptObject_->GetLastRunScripDetails(database, project, experiment, saved);
  // With no database named, the tree keeps its selection. Mind the order: the details end with
  // `saved`, but SetTreeProject takes it first.
  if (!database.empty()) SetTreeProject(saved, project, experiment);
}

void MoldedMain::frmHelpInfo(const std::map<std::string, std::string>& labels) {
  // Shown modeless; its Close button unloads it, which deletes it. One is open at a time.
  if (ui::Form* open = ui::forms().find("frmHelpInfo")) open->unload();
  (new vorndialogs::AboutBox(labels))->show(false, this);
}

com::ComPtr<ITarnexMotorControl> MoldedMain::glb_Motors() const {
  // Fetched on first use and then kept; queryUnload lets it go.
  if (!motors_) motors_ = vorncore::GetMotorControl();
  return motors_;
}

// Asks the motor control for another of its interfaces, so both pointers come from one source.
com::ComPtr<IIPMotorController> MoldedMain::glb_IPMotors() const { return glb_Motors().query<IIPMotorController>(); }

long MoldedMain::EtchTimerTag() const {
  const std::string& tag = EtchTimer_.tag();
  // An empty tag reads as 0. Text that does not begin with a number makes std::stol throw.
  return tag.empty() ? 0 : std::stol(tag);
}

short MoldedMain::frmSaveRecipe(const std::string& caption, vorncore::RecipeFields& fields) {
  vorndialogs::frmSaveRecipe dialog;
  // An empty caption keeps the dialog's own title.
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
  exchangeFields(dialog, fields, this);
  return dialog.UserResponse;
}

short MoldedMain::frmSaveRecipeAs(vorncore::RecipeFields& fields) {
  vorndialogs::frmSaveRecipe dialog;
  dialog.saveAsLayout();
  exchangeFields(dialog, fields, this);
  return dialog.UserResponse;
}

void MoldedMain::frmSaveExp(vorncore::RecipeFields& fields) {
  vorndialogs::frmSaveExp dialog;
  // Returns no answer, unlike the recipe dialogs: the caller sees only the fields as they were
  // left.
  exchangeFields(dialog, fields, this);
}

void MoldedMain::CancelScanRequest() {
  // runCore_ is set by attachRunEngine. Before that there is no session to ask, so the engine is
  // told to abort directly.
  if (runCore_)
    runCore_->controls().ScriptObj_CancelScanRequest();
  else
    runEngine_.AbortScan();
}

long MoldedMain::gridPosition() const {
  const auto& rows = ExpListRS_->Recordset();
  // Also 0 when there are no rows or the position is past either end, so 0 does not prove that a
  // first row exists.
  return rows && !rows->Eof() && !rows->Bof() ? rows->AbsolutePosition() : 0;
}

// A row past the grid's copy leaves the grid where it is.
void MoldedMain::showGridRow(long position) {
  const auto& rows = ExpListRS_->Recordset();
  // Positions count from 0: with five rows, 4 is the last one accepted.
  if (rows && position < rows->RecordCount()) ExpListRS_->moveTo(position);
}

// The motion panel's "Motors" button shows whether the R axis turns.
void MoldedMain::motorsButtonColour(long colour) {
  ui::Form* panel = ui::forms().find("frmMotion");
  QWidget* button = panel ? panel->findChild<QWidget*>("cmdEnableMotors") : nullptr;
  if (!button) return;
  // Red is in the lowest byte and blue in the third, the reverse of the usual #rrggbb text:
  // 0x0000FF becomes #ff0000, a pure red.
  const QColor rgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  button->setStyleSheet(QString("background-color: %1").arg(rgb.name()));
}

// Call this once. A second call would add another set of connections, and one click would then run
// its command twice.
void MoldedMain::attachRunEngine(vornrun::RunEngineHost& host) {
  host.attach({{*this, *viewer_, *documents_, *scriptObject_, databases_},
               [this](const std::string& project, const std::string& experiment) {
                 loader_->DeleteSavedExperiments(project, experiment);
               },
               [this] { return MainWindowState(); }});
  // Asked for after attach; the button handlers below go through this session when they are
  // clicked.
  runCore_ = host.session();
  // The number passed to RunButton_Click tells the three run buttons apart: whole list, current
  // region, or current region to the end.
  const std::pair<QPushButton*, short> runButtons[] = {{RunBtn, 0}, {RunFromBtn, 1}, {RunToEnd, 2}};
  for (const auto& [button, mode] : runButtons)
    connect(button, &QPushButton::clicked, this,
            [this, mode = mode] { ui::runGuarded([&] { runCore_->controls().RunButton_Click(mode); }); });
  // Checkable, so the button stays down after one click and comes up with the next, showing the
  // state it toggles.
  PauseBtn->setCheckable(true);
  connect(PauseBtn, &QPushButton::clicked, this,
          [this] { ui::runGuarded([&] { runCore_->controls().PauseBtn_Click(); }); });
  connect(Rewind, &QPushButton::clicked, this,
          [this] { ui::runGuarded([&] { runCore_->controls().Rewind_Click(); }); });
}

// The document control's names are locked while a scan runs.
void MoldedMain::onsetscanning(bool& scanning) {
  // One flag drives the three locks: true closes the fields and false opens them again. The
  // reference is not changed here.
  documents_->lockProjTxt(scanning);
  documents_->lockExptTxt(scanning);
  documents_->lockExpDesc(scanning);
}

short MoldedMain::ScriptLineNumber() const { return viewer_->scriptLineNumber(); }
bool MoldedMain::IsScanned() const { return viewer_->isScanned(); }

// All three arguments are references, so the conversion can rewrite the caller's text as well as
// report an error and a message.
double MoldedMain::Time_Sec_Convert(std::string& time, bool& error, std::string& message) {
  return vornrun::Time_Sec_Convert(time, error, message);
}

}  // namespace vorncap

#pragma once
// "Vorn Capture", the acquisition program's main window and start-up object: its load event
// starts the program, its state engine sets what the window offers, and it hosts the project
// tree, the script grid, the viewer and the document control.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <memory>

#include "ControlEvents.h"
#include "CursorReadout.h"
#include "HostedControls.h"
#include "MenuCommands.h"
#include "ProjectTree.h"
#include "ScriptObject.h"
#include "StateEngine.h"
#include "data/BoundControls.h"
#include "data/DataControl.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "interfaces/Vorncap.h"
#include "ui/Form.h"
#include "ui/HostedControls.h"
#include "ui/KeyPreview.h"
#include "ui/KeyedTree.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/StatusPanels.h"
#include "ui/TabStrip.h"
#include "ui/Timer.h"
#include "ui/ToolBands.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/ProjectLoader.h"
#include "vorncore/RunEnginePort.h"
#include "vorncore/ScriptHostPort.h"
#include "vorndialogs/MotionConfiguration.h"
#include "vorndialogs/RunNoticeForms.h"
#include "vornrun/RunEngineHost.h"
#include "vorninstrument/InstrumentHostPort.h"
#include "vornrun/RunWindowPort.h"
#include "vornscript/VornScript.h"

namespace vorncap {

class MoldedMain final : public ui::Form,
                         public vorncore::MainWindowPort,
                         public vorncore::ScriptHostPort,
                         public vornrun::RunWindowPort,
                         public vorninstrument::InstrumentHostPort {
 public:
  // The run engine starts runs and ends accumulations.
  explicit MoldedMain(vorncore::RunEnginePort& run);
  ~MoldedMain() override;

  // The state engine (names of states and actions without regard to case).
  void StateEng(const std::string& action, const StateEngine::Values& values = {});
  const std::string& MainWindowState() const { return engine_->MainWindowState(); }
  void FillList() { tree_->FillList(); }
  void SetTreeProject(const std::string& saved, const std::string& project, const std::string& experiment);
  // The program folder.
  const std::string& AppPath() const { return appPath_; }
  IDispatch* GetPgraph() const { return pgraph1->control(); }
  vornscript::VornScript& ScriptObj() const { return *script_; }
  void ShowMotionControlPnl(bool show);
  // Shown modeless over the main window; shown already, it comes to the front.
  void showBigDisplay();
  // The window's resize procedure: the splitter and the row buttons laid out again.
  void Form_Resize();
  MenuCommands& Menu() const { return *menu_; }
  // The window's members that its controls and the script object reach by name.
  IDispatch* dispatch() const { return face_.get(); }
  const com::Variant& ScofieldRows() const { return scofieldRows_; }

  // MainWindowPort.
  void setCaption(const std::string& caption) override;
  void setBusyPointer(bool busy) override;
  int toolCount(const std::string& band) const override;
  void removeTool(const std::string& band, const std::string& name) override;
  void addTool(const std::string& band, const vorncore::Tool& tool) override;
  void setToolChecked(const std::string& tool, bool checked) override;
  void setStatusText(int panel, const std::string& text) override;
  // The document control's status; an empty one leaves the notice of simulated boards.
  void docStatus(const std::string& text);
  void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) override;
  void fillList() override { FillList(); }
  bool LoadProject(const std::string& path) override;
  void setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) override;
  void showMotionControlPanel(bool show) override { ShowMotionControlPnl(show); }
  std::string motorsEnableTag() const override;
  void ActiveBar1_Click(const std::string& tool) override;
  short ScriptTab() const override;
  void ScriptTab(short tab) override;
  short RecipeView() const override { return static_cast<short>(RecipeView_.value()); }
  void RecipeView(short index) override { RecipeView_.setValue(index); }
  std::vector<vorncore::TreeNode> TreeView1() const override;
  void TreeView1Selected(int node) override;
  void TreeView1Enabled(bool enabled) override { TreeView1_->setEnabled(enabled); }
  std::shared_ptr<dao::Recordset> ProjectsDB() const override { return tree_->ProjectsDB(); }
  std::string CurrentProject() const override;
  void STrack(double position, double counts, bool energyAxis) override;
  void frmHelpInfo(const std::map<std::string, std::string>& labels) override;
  std::string MotionInterfaceType() const override { return motion_.interfaceType; }
  void MotionInterfaceType(const std::string& type) override { motion_.interfaceType = type; }
  bool AxisXInstalled() const override { return motion_.axes[0]; }
  void AxisXInstalled(bool installed) override { motion_.axes[0] = installed; }
  bool AxisYInstalled() const override { return motion_.axes[1]; }
  void AxisYInstalled(bool installed) override { motion_.axes[1] = installed; }
  bool AxisZInstalled() const override { return motion_.axes[2]; }
  void AxisZInstalled(bool installed) override { motion_.axes[2] = installed; }
  bool AxisRInstalled() const override { return motion_.axes[3]; }
  void AxisRInstalled(bool installed) override { motion_.axes[3] = installed; }
  bool MotionInstalled() const override { return motionInstalled_; }
  void MotionInstalled(bool installed) override { motionInstalled_ = installed; }
  double RAxisResolution() const override { return rAxisResolution_; }
  void RAxisResolution(double stepsPerRevolution) override { rAxisResolution_ = stepsPerRevolution; }
  com::ComPtr<ITarnexMotorControl> glb_Motors() const override;
  com::ComPtr<IIPMotorController> glb_IPMotors() const override;
  void EtchTimer(bool enabled) override { EtchTimer_.setEnabled(enabled); }
  long EtchTimerTag() const override;
  void EtchTimerTag(long milliseconds) override { EtchTimer_.setTag(std::to_string(milliseconds)); }
  void ScannedTimer(bool enabled) override { ScannedTimer_.setEnabled(enabled); }
  void UnScannedtimer(bool enabled) override { UnScannedtimer_.setEnabled(enabled); }
  short Appendchk() const override { return static_cast<short>(Appendchk_.value()); }
  std::string Experimentname() const override { return Experimentname_->text().toStdString(); }
  std::string UserTxt() const override { return UserTxt_->text().toStdString(); }
  void ExperimentRS(std::shared_ptr<dao::Recordset> rows) override { ExperimentRS_->Recordset(std::move(rows)); }
  void ExpListRS(std::shared_ptr<dao::Recordset> rows) override { ExpListRS_->Recordset(std::move(rows)); }
  void BigDisplay(const std::string& text) override;
  bool AcquisitionActive() const override { return runEngine_.AcquisitionActive(); }
  bool ScriptRunning() const override { return runCore_ ? runCore_->state().ScriptRunning : run_.ScriptRunning; }
  std::string CurrentRunKind() const override { return currentRunKind_; }
  void CurrentRunKind(const std::string& kind) override { currentRunKind_ = kind; }
  bool avoidsetfocus() const override { return avoidsetfocus_; }
  void avoidsetfocus(bool avoid) override { avoidsetfocus_ = avoid; }
  long Left() const override { return left(); }
  long Top() const override { return top(); }
  short Pop2Count() const override { return static_cast<short>(Pop2->count()); }
  std::string Pop2Text(short entry) const override { return Pop2->item(entry)->text().toStdString(); }
  void Pop2Show(long x, long y) override { Pop2->showAt(this, x, y); }
  short frmSaveRecipe(const std::string& caption, vorncore::RecipeFields& fields) override;
  short frmSaveRecipeAs(vorncore::RecipeFields& fields) override;
  void frmSaveExp(vorncore::RecipeFields& fields) override;

  // RunWindowPort: what the run engine asks besides the members above.
  void selectAppendchk(short index) override { Appendchk_.setValue(index); }
  long gridPosition() const override;
  void showGridRow(long position) override;
  bool PauseBtnValue() const override { return PauseBtn->isChecked(); }
  void PauseBtnValue(bool pressed) override { PauseBtn->setChecked(pressed); }
  void motorsButtonColour(long colour) override;
  vorncore::RunNotices& notices() override { return notices_; }
  // Makes `host` the window's run engine: its parts, and the run, pause and stop buttons.
  void attachRunEngine(vornrun::RunEngineHost& host);

  // ScriptHostPort: the script object's events and the run fields of the running line.
  void CancelScanRequest() override;
  void onsetscanning(bool& scanning) override;
  short ScriptLineNumber() const override;
  bool IsScanned() const override;
  void TotalDwell(long seconds) override { runFields().TotalDwell = seconds; }
  void nscans(long value) override { runFields().nscans = value; }
  void nscansFncTis(bool seconds) override { runFields().nscansFncTis = seconds; }
  void AdjEtchSec(double seconds) override { runFields().AdjEtchSec = seconds; }
  double Time_Sec_Convert(std::string& time, bool& error, std::string& message) override;

  // The run fields as the dispatch face reads and writes them: the run engine's once attached.
  vornrun::LineFields runFields() { return runCore_ ? runCore_->lineFields() : vornrun::lineFieldsOf(run_); }

  // The window's controls, by their design names.
  ui::ToolBands* ActiveBar1;
  QLabel *Label1, *Label2, *Label4;
  ui::TextBox* UserTxt_;
  ui::data::BoundTextBox *Experimentname_, *ExperimentDesc, *CategoryTxt;
  QGroupBox* ScriptView;
  ui::OptionArray RecipeView_;
  ui::TabStrip* ScriptTab_;
  ui::OptionArray Appendchk_;
  QPushButton *RunBtn, *RunFromBtn, *RunToEnd, *PauseBtn, *Rewind, *cancelbtn;
  QSplitter* SSSplitter1;
  ui::KeyedTree* TreeView1_;
  ui::grid::Sheet sheet;
  ui::grid::SheetView* Xscript;
  QWidget* SSPanel1;
  QPushButton *DupBtn, *UpBtn, *DownBtn, *NewBtn, *delBtn, *MUP, *MDN;
  ui::ControlHost* DocCtl1;
  ui::ControlHost* pgraph1;
  ui::StatusPanels* StatusBar1;
  ui::data::DataControl *ExperimentRS_, *ExpListRS_;
  ui::Timer EtchTimer_, ScannedTimer_, UnScannedtimer_;
  ui::PopupMenu *Pop1, *Pop2;

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Face;

  void createControls();
  void layOutControls();
  void connectControls();
  void placeToolWindows();
  void keyDown(int& keyCode, int& shift);
  // The document control's list changed: the tree rebuilt, the shown copy's recipe selected.
  void ListUpdate();
  // The tools of that name on every band and on none.
  std::vector<ui::Tool*> toolsNamed(const std::string& name) const;
  // The start-up's steps after the recovery, in order.
  void startUp();
  void readScofieldRows();
  void bindScript();
  void configureMotion();
  void defineOwnedForms();
  void linkHostedControls();
  void showOperatorName();
  void createController();
  void nameFieldFocus(ui::data::BoundTextBox* field, const char* kind);
  void clearNameFields();
  void showNameFields();

  vorncore::RunEnginePort& runEngine_;
  vornrun::RunSession* runCore_ = nullptr;
  vorncore::ProgramDatabases& databases_;
  std::string appPath_;
  ui::KeyPreview keys_;
  std::unique_ptr<HostedViewer> viewer_;
  std::unique_ptr<HostedDocCtl> documents_;
  std::unique_ptr<vornscript::VornScript> script_;
  std::unique_ptr<ScriptObject> scriptObject_;
  std::unique_ptr<StateEngine> engine_;
  std::unique_ptr<ProjectTree> tree_;
  std::unique_ptr<vorncore::ProjectLoader> loader_;
  std::unique_ptr<ControlEvents> events_;
  std::unique_ptr<MenuCommands> menu_;
  com::ComPtr<IDispatch> face_;
  com::Variant scofieldRows_;
  std::vector<SpectralLine> spectralLines_;
  vorndialogs::MotionConfiguration motion_{"", {}};
  vorndialogs::RunNoticeForms notices_;
  bool motionInstalled_ = false;
  double rAxisResolution_ = 0;
  mutable com::ComPtr<ITarnexMotorControl> motors_;
  std::string currentRunKind_;
  bool avoidsetfocus_ = false;
  bool gridHasFocus_ = false;
  bool panesPlaced_ = false;
  vornrun::RunState run_;
  std::map<ui::data::BoundTextBox*, QString> focusTexts_;
};

// Loads the main window as the program starts, which runs the start-up; null when it ended the
// start-up, or when the window could not be made (that failure shown).
MoldedMain* LoadMainWindow(vorncore::RunEnginePort& run);

}  // namespace vorncap

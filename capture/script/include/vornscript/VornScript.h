#pragma once
// The script object of the acquisition program's main window: it keeps the working copies of
// the script, shows the current one in the script grid and its data controls, and shows, hides,
// enables and disables the window's run, scan and editing controls together. It owns none of the
// controls; the window binds them and receives its events through the script-host port.
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vornscript/ScriptGrid.h"
#include "vornscript/WorkingCopies.h"

class QAbstractButton;
class QWidget;

namespace dao {
class Database;
}
namespace ui {
class OptionArray;
class PopupMenu;
class TabStrip;
}  // namespace ui
namespace ui::data {
class DataControl;
}
namespace ui::grid {
class SheetView;
}
namespace vorncore {
class ScriptHostPort;
}

namespace vornscript {

class VornScript : public QObject {
 public:
  explicit VornScript(vorncore::ScriptHostPort& host, QObject* parent = nullptr);
  ~VornScript() override;

  // Databases: the program database, and the current project database (templates).
  const std::shared_ptr<dao::Database>& programdb() const { return programdb_; }
  void programdb(std::shared_ptr<dao::Database> db);
  const std::shared_ptr<dao::Database>& RemoteDB() const { return remoteDb_; }
  void RemoteDB(std::shared_ptr<dao::Database> db) { remoteDb_ = std::move(db); }

  // Bound controls.
  void RunFromTopBtn(QWidget* control) { ORunFromTopBtn = control; }
  void RunOneBtn(QWidget* control) { ORunOneBtn = control; }
  void RunToBotBtn(QWidget* control) { ORunToBotBtn = control; }
  void ToggleScriptBtn(QWidget* control) { OToggleScriptBtn = control; }
  void PauseBtn(QWidget* control) { OPauseBtn = control; }
  void Rewind(QWidget* control) { ORewind = control; }
  void cancelbtn(QAbstractButton* control);
  void Appendchk(ui::OptionArray* options) { OAppendchk = options; }
  void Xscript(ui::grid::SheetView* grid) { OXscript = grid; }
  void ExperimentRS(ui::data::DataControl* control) { OExperimentRS = control; }
  void ExpListRS(ui::data::DataControl* control) { OExpListRS = control; }
  void DupBtn(QAbstractButton* button) { ODupBtn = button; }
  void UpBtn(QAbstractButton* button) { OUpBtn = button; }
  void DownBtn(QAbstractButton* button) { ODownBtn = button; }
  void NewBtn(QAbstractButton* button) { ONewBtn = button; }
  void delBtn(QAbstractButton* button) { OdelBtn = button; }
  void MUP(QAbstractButton* button) { OMUP = button; }
  void MDN(QAbstractButton* button) { OMDN = button; }
  void ScriptTab(ui::TabStrip* tabs) { oScriptTab = tabs; }

  QPointer<QWidget> ORecipeView;
  QPointer<QWidget> OExperimentView;
  QPointer<ui::PopupMenu> OPop2;
  QPointer<QWidget> MyParent;
  bool inscan = false;
  // Never bound by the main window; only the four presets address them.
  QPointer<QWidget> OExpNameLbl, OScanComment, OExpDesclbl, OScanDescTxt, OProjectLbl, OProjectTxt;

  // Display operations.
  void ScriptState(bool sstate);
  void SetScanning(bool& sstate);
  void EditingControl(bool sstate);
  void ScriptEditingOnly();
  void LaunchControls(bool sstate);
  void ScanControls(bool sstate);
  void ScriptRunningDisplayed();
  void ScriptNotRunningDisplayed();
  void ScriptRunningNotDisplayedWScript();
  void ScriptRunningDisp_ScriptHeld();

  // Working copies.
  void Init();
  bool LoadScriptType(const std::string& srcDBPath, const std::string& project, const std::string& experiment,
                      bool saveable, const std::optional<std::string>& NewOwnerloc, const std::string& ltype,
                      bool SVset = false);
  bool Runcopy(const std::string& frmtype);
  void clearLocalScripts();
  bool LoadLast();
  bool LoadLastRun();
  bool LoadLastQuick();
  void MarkLastScriptDirty();
  void MarkDirty(const std::string& ltype, bool sstate);
  bool NormalExist() const;
  bool LastRunExist() const;
  long ScriptCnt() const;
  std::string GetLastNormalProject() const;
  std::string GetLastRunProject() const;
  std::string GetLastQuickProject() const;
  std::string GetCurrentScriptName() const;
  std::string LastRunRecipeName() const;
  void GetNormalScripDetails(std::string& path, std::string& project, std::string& experiment,
                             std::string& saved) const;
  void GetLastRunScripDetails(std::string& path, std::string& project, std::string& experiment,
                              std::string& saved) const;
  // The current line's funcType; its funcName, ov1 and, when it holds one, ov2.
  std::string ShowMeFuncType(std::string& strScanList, std::string& strFuncName, std::string& strRecipe) const;
  void RefreshList();

  // The grid's state of the last layout.
  const ScriptGridState& gridState() const { return grid_; }

 private:
  // The working copy whose head has that ID, in both data controls, then laid out.
  void showHead(long headId);
  bool showCopy(CopyType type);
  std::string headText(CopyType type, const char* field) const;
  void LayoutScriptGrid();
  WorkingCopies& copies() const;

  vorncore::ScriptHostPort& host_;
  std::shared_ptr<dao::Database> programdb_;
  std::shared_ptr<dao::Database> remoteDb_;
  std::unique_ptr<WorkingCopies> copies_;
  ScriptGridState grid_;

  QPointer<QWidget> ORunFromTopBtn, ORunOneBtn, ORunToBotBtn, OToggleScriptBtn, OPauseBtn, ORewind;
  QPointer<QAbstractButton> Ocancelbtn;
  QPointer<ui::OptionArray> OAppendchk;
  QPointer<ui::grid::SheetView> OXscript;
  QPointer<ui::data::DataControl> OExperimentRS, OExpListRS;
  QPointer<QAbstractButton> ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN;
  QPointer<ui::TabStrip> oScriptTab;
};

}  // namespace vornscript

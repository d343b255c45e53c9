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
  void ExpListRS(ui::data::DataControl* control);
  // The line-editing buttons: clear, marker up and down, append, delete, move up and down.
  void DupBtn(QAbstractButton* button);
  void UpBtn(QAbstractButton* button);
  void DownBtn(QAbstractButton* button);
  void NewBtn(QAbstractButton* button);
  void delBtn(QAbstractButton* button);
  void MUP(QAbstractButton* button);
  void MDN(QAbstractButton* button);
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

  // Line operations.
  // Moves the yellow marker to region `region`; numbers past the last region are passed over.
  void moverecord(long region);
  // Appends an empty line at the bottom and marks it.
  void ExpListAddnew();

  // The grid's state of the last layout.
  const ScriptGridState& gridState() const { return grid_; }

 private:
  // Binds a line-editing button to its operation, in place of any button bound before.
  void bindButton(QPointer<QAbstractButton>& member, QAbstractButton* button, void (VornScript::*operation)());
  void ScriptRowsReposition();
  void clearScript();
  void appendLine();
  void deleteLine();
  void markerUp();
  void markerDown();
  void moveLineUp();
  void moveLineDown();
  // Swaps the Sort of the current line and its neighbour `step` rows away and marks it at its new place.
  void swapWithNeighbour(int step);
  void removeCurrentLine();
  void selectMarkedRegion();
  void markShownCopyChanged();
  void focusGrid();
  // The lines' data control shows its query again, the grid laid out anew.
  void reread();
  long lineCount() const;

  // The working copy whose head has that ID, in both data controls, then laid out.
  void showHead(long headId);
  bool showCopy(CopyType type);
  std::string headText(CopyType type, const char* field) const;
  // The copy's origin into the four values; left as they are without the copy.
  void giveDetails(CopyType type, bool dataSetNames, std::string& path, std::string& project, std::string& experiment,
                   std::string& saved) const;
  void LayoutScriptGrid();
  WorkingCopies& copies() const;

  vorncore::ScriptHostPort& host_;
  std::shared_ptr<dao::Database> programdb_;
  std::shared_ptr<dao::Database> remoteDb_;
  std::unique_ptr<WorkingCopies> copies_;
  ScriptGridState grid_;
  bool inrowmove = false;

  QPointer<QWidget> ORunFromTopBtn, ORunOneBtn, ORunToBotBtn, OToggleScriptBtn, OPauseBtn, ORewind;
  QPointer<QAbstractButton> Ocancelbtn;
  QPointer<ui::OptionArray> OAppendchk;
  QPointer<ui::grid::SheetView> OXscript;
  QPointer<ui::data::DataControl> OExperimentRS, OExpListRS;
  QPointer<QAbstractButton> ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN;
  QPointer<ui::TabStrip> oScriptTab;
};

}  // namespace vornscript

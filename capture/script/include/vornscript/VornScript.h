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
class QueryDef;
class Recordset;
}  // namespace dao
namespace ui {
class OptionArray;
class PopupMenu;
class TabStrip;
}  // namespace ui
namespace ui::data {
class DataControl;
}
namespace ui::grid {
class Sheet;
class SheetView;
}  // namespace ui::grid
namespace vorncore {
class MainWindowPort;
class ScriptHostPort;
}  // namespace vorncore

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

  // The main window: its focus flag, project tree and motion panel.
  void MainWindow(vorncore::MainWindowPort* window) { window_ = window; }

  // Bound controls.
  void RunFromTopBtn(QWidget* control) { ORunFromTopBtn = control; }
  void RunOneBtn(QWidget* control) { ORunOneBtn = control; }
  void RunToBotBtn(QWidget* control) { ORunToBotBtn = control; }
  void ToggleScriptBtn(QWidget* control) { OToggleScriptBtn = control; }
  void PauseBtn(QWidget* control) { OPauseBtn = control; }
  void Rewind(QWidget* control) { ORewind = control; }
  void cancelbtn(QAbstractButton* control);
  void Appendchk(ui::OptionArray* options) { OAppendchk = options; }
  // The grid's notices reach the cell commit and the handlers of the grid's keys and cells.
  void Xscript(ui::grid::SheetView* grid);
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
  // A load of the Normal copy first offers to save the changed copy it replaces, as LoadScript
  // does; false, and nothing loaded, when that save fails.
  bool LoadScriptType(const std::string& srcDBPath, const std::string& project, const std::string& experiment,
                      bool saveable, const std::optional<std::string>& NewOwnerloc, const std::string& ltype,
                      bool SVset = false);
  bool Runcopy(const std::string& frmtype);
  // Offers to save the changed copy that the load replaces, turns the Normal copy into the Last
  // Run copy and loads the recipe as the new Normal copy, which is shown. Nothing changes when
  // the database holds no such recipe.
  void LoadScript(const std::string& srcDBPath, const std::string& project, const std::string& experiment,
                  bool saveable, const std::optional<std::string>& NewOwnerloc = std::nullopt);
  // Copies the recipe of that kind's working copy again from the database it names; the copy is
  // kept when its recipe or database is gone. Nothing is shown again.
  void RefreshType(const std::string& ltype);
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
  // Prints the script grid under the Normal copy's recipe name: on the grid's print device,
  // or in the print preview through the dialog service where the grid has none.
  void PrintScriptGrid();

  // Recipes. A kind (ltype) other than "Normal", "Last Run" and "Quick" is an error, except in
  // SaveScriptAs, which answers false.
  // Writes the copy over its recipe; false when there is no copy or it was saved with data.
  bool savelastScript(const std::string& ltype);
  // Asks where and as what to save the copy, and saves it there (SaveScriptAs), offering a retry.
  void SaveSciptTypeAs(const std::string& ltype);
  // Changes "Proj", "Exp" or "Comment" of the copy and of its recipe; false when refused or failed.
  bool ChangeScriptName(const std::string& ltype, const std::string& fld, const std::string& newname);
  // Saves the copy as the recipe `category`/`experiment` (both trimmed) in the database at
  // `dpath`, which becomes the current project; the copy then stands for it. False, the copy
  // left changed, without the copy, with an empty name or when the project does not load.
  bool SaveScriptAs(const std::string& ltype, const std::string& dpath, const std::string& category,
                    const std::string& experiment, const std::string& expdisc);
  // Asks for a database and names and saves the Normal copy there, asking before it replaces a
  // recipe.
  void SaveLastScriptAs();
  // Offer to save the changed Normal and Last Run copies, or the one copy; true when the caller
  // may go on.
  bool SavedirtyScripts();
  bool SavedirtyScript(const std::string& ltype);

  // Scripts saved with data. Where the data go and under which names, for the copy that runs;
  // false without the copy.
  bool SetLastScanInfo(const std::string& ltype, const std::string& dbpath, const std::string& project,
                       const std::string& experiment, const std::string& description);
  bool GetLastScanInfo(const std::string& ltype, std::string& dbpath, std::string& project, std::string& experiment,
                       std::string& description) const;
  // The Last Run copy and the row it was loaded from take the data set's names.
  void RecordLastExp(const std::string& project, const std::string& experiment, const std::string& description);
  // Stores the Last Run copy with the data (see addScriptCopy); the stored copy's ID.
  long AddScriptcopy(const std::string& programPath, const std::string& project, const std::string& experiment,
                     const std::string& dataPath, const std::string& dataProject, const std::string& dataExperiment,
                     const std::string& comment);
  // Loads a script saved with data as the new Normal copy, the Normal copy becoming the Last Run
  // copy; shown in the head's data control only. Always 0.
  long LoadSavedScript(const std::string& path, const std::string& project, const std::string& experiment,
                       const std::optional<std::string>& NewOwnerloc = std::nullopt);

  // Line operations.
  // Moves the yellow marker to region `region`; numbers past the last region are passed over.
  void moverecord(long region);
  // Lays the grid out again from the lines ExpListRS shows.
  void RefreshList();
  // Appends an empty line at the bottom and marks it.
  void ExpListAddnew();

  // Cell commit: stores the cell's text in the shown line's field and applies the field's
  // rules (a template, a function type, the running line's values).
  void CommitScriptCell(long Col, long Row);

  // Brings the marked line and the template list up to date for the cell just entered.
  void entercell(long& newrow, long& NewCol);

  // Opens the template editor of the line's template cell.
  void OpenTemplateEditorForCell(long row);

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
  // The copy's head, or its lines, as a record set of the program database.
  std::shared_ptr<dao::Recordset> copyRows(const char* sql, long headId) const;
  bool showCopy(CopyType type);
  std::string headText(CopyType type, const char* field) const;
  // The copy's origin into the four values; left as they are without the copy.
  void giveDetails(CopyType type, bool dataSetNames, std::string& path, std::string& project, std::string& experiment,
                   std::string& saved) const;
  void LayoutScriptGrid();
  WorkingCopies& copies() const;
  vorncore::MainWindowPort& window() const;
  // The copy the selected script tab shows.
  CopyType shownCopyType() const;
  bool savedWithData(CopyType type) const;
  // Asks whether the changed Normal copy goes back to its recipe, as `type`; false when the
  // operator wanted it saved and that failed.
  bool savedOrDropped(CopyType type);
  bool saveAs(CopyType type, const RecipeTarget& target);
  // Asks the save-changes dialog about the copy until it is saved, kept or the operator stops.
  bool offerSave(CopyType type, bool fillFields, const std::string& caption, const std::string& retryQuestion,
                 bool clearOnContinue);
  // Each true when the commit's later steps are to be passed over when they fail.
  bool applyTemplate(dao::Recordset& line, long Col, long R, const std::string& name);
  bool changeFunctionType(dao::Recordset& line, long Col, long R, const std::string& field);
  // The type's templates as the list of the template-name cell on row R, and its default.
  void offerTemplates(long R, const std::string& type, std::string& defaultName);
  void PutInlineOption(dao::Recordset& line, long R, long c, const std::string& caption, const std::string& value,
                       int n);
  void updateRunningLine(dao::Recordset& line, long Col, long Row, int n);
  void bindGridNotices(ui::grid::Sheet& sheet);
  void ScriptCellLeave(long newCol, long newRow);
  void ScriptCellEnter(long col, long row);
  void SelectScriptRowFromHeader(long row);
  void ScriptGridKeyDown(int& keyCode, int& shift);
  void ShowCellChoicePopup();
  void FillCellChoicePopup(long row, long col);

  vorncore::ScriptHostPort& host_;
  vorncore::MainWindowPort* window_ = nullptr;
  std::shared_ptr<dao::Database> programdb_;
  std::shared_ptr<dao::Database> remoteDb_;
  std::unique_ptr<WorkingCopies> copies_;
  ScriptGridState grid_;
  bool inrowmove = false;
  // qrytemplate, kept for the project database it was taken from.
  std::shared_ptr<dao::QueryDef> qrytemplate_;
  std::shared_ptr<dao::Database> qrytemplateDb_;

  QPointer<QWidget> ORunFromTopBtn, ORunOneBtn, ORunToBotBtn, OToggleScriptBtn, OPauseBtn, ORewind;
  QPointer<QAbstractButton> Ocancelbtn;
  QPointer<ui::OptionArray> OAppendchk;
  QPointer<ui::grid::SheetView> OXscript;
  QPointer<ui::data::DataControl> OExperimentRS, OExpListRS;
  QPointer<QAbstractButton> ODupBtn, OUpBtn, ODownBtn, ONewBtn, OdelBtn, OMUP, OMDN;
  QPointer<ui::TabStrip> oScriptTab;
};

}  // namespace vornscript

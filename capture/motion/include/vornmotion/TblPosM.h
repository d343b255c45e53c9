#pragma once
// "Position Table - Multi Recipe": the position tables of the current project database, one
// shown at a time in the grid vaPosTab (row k is the position with Sort k; columns 1 position,
// 2 recipe, 3-6 X, Y, Z, R, 7-8 table name and Sort, hidden). Edits are stored as they are
// made. While it is open it captures the stage position and moves the stage through the
// motion panel; opened from a script cell it writes the chosen table back into that cell.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <string>

#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/Form.h"
#include "ui/SpinButton.h"
#include "ui/TextBox.h"
#include "vornmotion/PositionTableForm.h"
#include "vornstage/PositionTables.h"
#include "vornscript/TemplateEditorForm.h"

namespace dao {
class Database;
}
namespace vorncore {
class MainWindowPort;
}

namespace vornmotion {

class frmMotion;

class TblPosM final : public ui::Form, public PositionTableForm, public vornscript::TemplateEditorForm {
 public:
  using ProjectDatabase = std::function<std::shared_ptr<dao::Database>()>;

  TblPosM(vorncore::MainWindowPort& window, ProjectDatabase currentProjectDb);
  ~TblPosM() override;

  // The picker target: a script grid whose current text names the table to show.
  void Ccontrol(ui::grid::Sheet* grid) override;
  void CRow(long row) override { CRow_ = row; }
  void cCol(long col) override { cCol_ = col; }

  void AddPosition(double x, double y, double z, double r);
  void EnterPositions(double x, double y, double z, double r);

  void EndMotionCleanup(long row) override;
  // The end of a step move, and a limit hit during one (the motor's name is not used).
  void EndMotion(const std::string& motorName);
  void TableLimitDisp(const std::string& motorName);
  void ProcessPositionInfo(double x, double y, double z, double r) override;
  void StepPosUpDown(bool up) override;
  QLabel& lblStepMode() override { return *lblStepMode_; }
  void ConvertXYZMS(const std::string& oldCode, const std::string& newCode) override;
  void ConvertRMS(const std::string& oldCode, const std::string& newCode) override;
  void setHeaderRMS(const std::string& code) override;
  long positionRowCount() override;
  std::string positionR(long row) override;
  void setPositionR(long row, double steps) override;

  const std::string& tableName() const { return stgTblName; }
  bool tableBusy() const { return TableBusy; }

  QPushButton *cmdNewTbl, *cmdDelTbl, *cmdClearTbl, *cmdExitTbl;
  QComboBox* cboNamePosTblM;
  QRadioButton *optEntTbl, *optEntResipe, *optUpdatePos, *optAutoPos;
  QPushButton *cmdGetPos, *cmdAddPos, *cmdDelPos, *cmdMvupPos, *cmdMvdnPos;
  ui::SpinButton* fmsStepUpDn;
  ui::TextBox* txtRowNbr;
  ui::grid::Sheet vaPosTab;
  ui::grid::SheetView* vaPosTabView;
  // "Empty" while a row has no recipe, else "OK".
  std::string recipesTag() const;

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;

 private:
  void layOut();
  void wire();
  frmMotion& panel();
  vornstage::PositionTables& tables();

  void showNames(const std::string& selected);
  void selectTable(const std::string& name);
  void showRows();
  void FormatPosGrid();
  void SetCellSize();
  void setModeWidths(double labelsAndRecipes, double coordinates);
  void place(bool recipes);
  void setColumnWidth(long col, double width);
  void ApplyTableUnits();
  void makeActive(long row);
  long modeColumn() const;
  long activeRow() const;
  bool CheckRecipes();
  bool isRecipeChoice(const std::string& text) const;
  void cellChanged(long col, long row);

  void newTable();
  void deleteTable();
  void clearTable();
  void deleteLine();
  void moveLine(int step);
  void getPosition();
  void moveToRow(long row);
  void step();
  void StepToPosition();
  bool drivesOn();
  void highlightRows(bool whole);

  vorncore::MainWindowPort& window_;
  ProjectDatabase currentProjectDb_;
  std::unique_ptr<vornstage::PositionTables> tables_;
  QLabel* lblStepMode_;
  ui::grid::Sheet* Ccontrol_ = nullptr;
  long CRow_ = 0, cCol_ = 0;

  std::string stgTblName;
  std::string RecipeList;
  std::string TableXYZUnit, TableRUnit;
  bool TableBusy = false;
  bool SkipMoveWarning = false;
  long StepRow = 1;
  long LastEntryRow = 0;
  bool showing_ = false;  // the grid is being filled: its changes are not edits
};

// Declares "TblPosM" to the forms registry over the program's current project database.
void definePositionTableForm(vorncore::MainWindowPort& window, TblPosM::ProjectDatabase currentProjectDb);

}  // namespace vornmotion

/*
 * Shows the project's position tables in a grid, saves edits to them and drives the stage to their
 * rows. Changes go to the database through PositionTables, and showRows then reads the table back
 * into the grid. A capture runs from getPosition through ProcessPositionInfo to EnterPositions; a
 * move starts in moveToRow or step and is closed by EndMotion or EndMotionCleanup. TableBusy spans
 * both, so that a second capture or move cannot start in between, and showing_ keeps the filling
 * of the grid from being saved as edits.
 */
#include "vornmotion/TblPosM.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QSignalBlocker>
#include <cstdio>

#include "Controls.h"
#include "com/ComError.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vorncore/MainWindowPort.h"
#include "vornmotion/ControlColours.h"
#include "vornmotion/PositionDialogs.h"
#include "vornstage/PositionUnits.h"
#include "vornstage/StageValues.h"
#include "vornstage/Tilt.h"
#include "vornmotion/frmMotion.h"

namespace vornmotion {

using vornstage::convertR;
using vornstage::convertXYZ;
using vornstage::isTiltCode;
using vornstage::PositionRow;
using vornstage::PositionTables;
using vornstage::RPosition;
using vornstage::stageValues;
using vornstage::StageValues;
using vornstage::TiltGeometry;
using vornstage::unitDecimals;
namespace {

using controls::button;
using controls::placed;

constexpr long kColumns = 8;
// Columns 3 to 6 hold x, y, z and r in that order, so an axis index of 0 to 3 added to kXCol gives
// its column. Column 0 holds the row numbers.
constexpr long kPositionCol = 1, kRecipeCol = 2, kXCol = 3, kRCol = 6;
constexpr char kSelectMotors[] = "Select [Motors] on the Motion Control Panel\r\nto enable this function";
constexpr char kMissingRecipesTitle[] = "Plese be sure all positions have Resipes assigned.";
constexpr char kMissingRecipes[] =
    " You must have a recipe assigned to each row in position table before collecting data with the table.\r\nYou "
    "have missing recipes.  Select [OK] if you want to close table to create or modify recipes.\r\nSelect [Cancel] "
    "if you want to cancel closing the table and then assign the missing recipes.";

// A negative count of decimals means no fixed number of places, and the value is then written by
// CStr. Otherwise it is rounded and padded: 1.5 with 3 decimals gives "1.500".
std::string fixed(double value, int decimals) {
  if (decimals < 0) return vb::CStr(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, vb::Round(value, decimals));
  return text;
}

QRadioButton* option(QWidget* parent, const char* name, const char* caption, QRect place, const char* tip) {
  return placed(new QRadioButton(caption), parent, name, place, tip);
}

}  // namespace

// The controls must exist before wire connects them. The database is not touched here:
// currentProjectDb is a function, called when tables is first needed.
TblPosM::TblPosM(vorncore::MainWindowPort& window, ProjectDatabase currentProjectDb)
    : ui::Form("TblPosM"), window_(window), currentProjectDb_(std::move(currentProjectDb)) {
  setWindowTitle("Position Table - Multi Recipe");
  layOut();
  place(false);
  wire();
}

// The grid's view goes before the grid it shows.
TblPosM::~TblPosM() { delete vaPosTabView; }

void TblPosM::layOut() {
  cmdNewTbl = button(this, "cmdNewTbl", "&New", {8, 8, 50, 24}, "Creates new table.");
  cmdDelTbl = button(this, "cmdDelTbl", "&Del", {62, 8, 50, 24}, "Deleate table from list.");
  cmdClearTbl = button(this, "cmdClearTbl", "&Clear", {116, 8, 50, 24}, "Clear all table entries.");
  cmdExitTbl = button(this, "cmdExitTbl", "Save > &Exit", {170, 8, 84, 24}, "Save table and exit.");
  auto* name = new QLabel("Table Name", this);
  name->setObjectName("lblTablePM");
  name->setGeometry(8, 38, 80, 20);
  cboNamePosTblM = placed(new QComboBox, this, "cboNamePosTblM", {90, 36, 164, 24});

  auto* modes = new QGroupBox("Modes", this);
  modes->setGeometry(8, 64, 160, 80);
  optEntTbl = option(modes, "optEntTbl", " &Positions", {6, 16, 140, 20}, "Select to view coordinate values.");
  optEntTbl->setChecked(true);
  optEntResipe = option(modes, "optEntResipe", " &Recipes  ", {6, 36, 140, 20}, "Select to enter Recipe name.");
  lblStepMode_ = placed(new QLabel("Joystk step enabled"), modes, "lblStepMode", {6, 56, 148, 20});

  auto* get = new QGroupBox("Get Current Position ", this);
  get->setGeometry(172, 64, 160, 80);
  cmdGetPos =
      button(get, "cmdGetPos", "Get   * Position", {6, 16, 148, 24}, "Gets current coordinate values of motors.");
  cmdGetPos->setDefault(true);
  optUpdatePos = option(get, "optUpdatePos", "&Update ", {6, 44, 70, 20},
                        "Update all coordinate values of active positon.  Any axis cell will activate Position.");
  optUpdatePos->setChecked(true);
  optAutoPos = option(get, "optAutoPos", "&Auto add", {80, 44, 76, 20},
                      "Adds row and enters coordinate values. Use Get* Position Button or Joystick Button.");

  auto* steps = new QGroupBox("Step Positions", this);
  steps->setGeometry(8, 148, 160, 48);
  fmsStepUpDn = placed(new ui::SpinButton, steps, "fmsStepUpDn", {6, 18, 40, 24},
                       "Next / Back Buttons.  These buttons always active.");
  // This range is a placeholder until a move or step sets the upper end from the number of rows.
  fmsStepUpDn->setMin(1);
  fmsStepUpDn->setMax(2);
  fmsStepUpDn->setValue(1);
  auto* pos = new QLabel("Pos #", steps);
  pos->setObjectName("Label1");
  pos->setGeometry(52, 20, 40, 20);
  txtRowNbr = placed(new ui::TextBox, steps, "txtRowNbr", {96, 18, 56, 22}, "Current Position");
  txtRowNbr->setLocked(true);

  cmdAddPos = button(this, "cmdAddPos", "Add Line", {172, 148, 78, 22},
                     "Add new row to bottom of table.  Use Get* Position to enter values.");
  cmdDelPos = button(this, "cmdDelPos", "Del Line", {254, 148, 78, 22}, "Deleate Row form table.");
  cmdMvupPos = button(this, "cmdMvupPos", "Move Up", {172, 174, 78, 22}, "Move active position up one row in table.");
  cmdMvdnPos =
      button(this, "cmdMvdnPos", "Move Down", {254, 174, 78, 22}, "Move active position down one row in table.");

  // The sheet gets its columns before the view onto it is made. The form owns the sheet as a
  // member, and the destructor deletes the view first.
  vaPosTab.MaxCols(kColumns);
  vaPosTabView = placed(new ui::grid::SheetView(vaPosTab), this, "vaPosTab", {8, 200, 324, 200});
  resize(5310, 6090);
}

void TblPosM::wire() {
  const auto on = [this](QPushButton* control, auto handler) {
    connect(control, &QPushButton::clicked, this, ui::guarded(handler));
  };
  on(cmdNewTbl, [this] { newTable(); });
  on(cmdDelTbl, [this] { deleteTable(); });
  on(cmdClearTbl, [this] { clearTable(); });
  on(cmdExitTbl, [this] { unload(); });
  on(cmdGetPos, [this] { getPosition(); });
  on(cmdAddPos, [this] { AddPosition(0, 0, 0, 0); });
  on(cmdDelPos, [this] { deleteLine(); });
  on(cmdMvupPos, [this] { moveLine(-1); });
  on(cmdMvdnPos, [this] { moveLine(1); });
  connect(cboNamePosTblM, &QComboBox::activated, this,
          ui::guarded([this] { selectTable(cboNamePosTblM->currentText().toStdString()); }));
  for (QRadioButton* mode : {optEntTbl, optEntResipe})
    connect(mode, &QRadioButton::clicked, this, ui::guarded([this] {
              // Switching the mode hides or shows columns, so the same row is made active again in
              // the first column that the new mode shows.
              const long row = activeRow();
              SetCellSize();
              makeActive(row);
            }));
  // Both directions share one handler, because step takes the target row from the button's value
  // and not from the direction of the click.
  connect(fmsStepUpDn, &ui::SpinButton::spinUp, this, ui::guarded([this] { step(); }));
  connect(fmsStepUpDn, &ui::SpinButton::spinDown, this, ui::guarded([this] { step(); }));
  vaPosTab.notices.change = [this](long col, long row) { cellChanged(col, row); };
  vaPosTab.notices.click = [this](long col, long row) {
    // Column 0 is the row number and row 0 the header, so a click on a row number moves the stage
    // while a click on a header does nothing here.
    if (col == 0 && row >= 1) moveToRow(row);
  };
}

// The cast is to a reference, so a form of another type under this name raises std::bad_cast
// instead of giving null.
frmMotion& TblPosM::panel() { return dynamic_cast<frmMotion&>(ui::forms().load("frmMotion")); }

PositionTables& TblPosM::tables() {
  // Built on first use from the database open at that moment and then kept; later calls do not ask
  // currentProjectDb_ again.
  if (!tables_) {
    auto db = currentProjectDb_();
    if (!db) throw com::vbError(91, "TblPosM", "No project database is open.");
    tables_ = std::make_unique<PositionTables>(db);
  }
  return *tables_;
}

bool TblPosM::drivesOn() {
  if (window_.MotionInstalled()) return true;
  ui::msgBox(kSelectMotors);
  return false;
}

// --- opening and closing ---

void TblPosM::formLoad() {
  // The recipe list is read before a table is selected, because selectTable leads through showRows
  // to FormatPosGrid, which hands the list to the recipe column.
  RecipeList = tables().recipeList();
  // Held until the end of loading, since processEvents below can deliver clicks that would
  // otherwise start a capture or a move on a half-opened form.
  TableBusy = true;
  showNames(PositionTables::kDefault);
  selectTable(PositionTables::kDefault);
  frmMotion& motion = panel();
  // The panel's joystick tag decides whether the label reports stepping by joystick as disabled,
  // yellow on red, or enabled, dark green on the normal face colour.
  const bool homeMode = motion.joystickFnTag() == "True";
  lblStepMode_->setText(homeMode ? "Joystk step disabled" : "Joystk step enabled");
  setForeColour(*lblStepMode_, homeMode ? kYellow : kDarkGreen);
  setBackColour(*lblStepMode_, homeMode ? kRed : vb::vbButtonFace);
  motion.cmdAngleSetUp->setEnabled(true);
  show();
  QCoreApplication::processEvents();
  makeActive(1);
  TableBusy = false;
}

void TblPosM::Ccontrol(ui::grid::Sheet* grid) {
  // The grid is remembered so that queryUnload can write the chosen table name back to it. If its
  // current cell already names a table, that table is shown at once; the match ignores case and
  // uses the spelling stored in the database.
  Ccontrol_ = grid;
  if (!grid || grid->Text().empty()) return;
  const std::string name = grid->Text();
  for (const std::string& known : tables().names())
    if (ui::equalNoCase(known, name)) {
      showNames(known);
      selectTable(known);
      return;
    }
}

void TblPosM::queryUnload(bool& cancel) {
  // Empty recipe cells do not forbid closing: OK closes anyway, Cancel keeps the form open.
  // CheckRecipes runs first, so its mark on the Recipes option is up to date in both cases.
  if (!CheckRecipes() && ui::msgBox(kMissingRecipes, ui::vbOKCancel, kMissingRecipesTitle) == ui::vbCancel) {
    cancel = true;
    return;
  }
  if (Ccontrol_ && !stgTblName.empty()) {
    std::string list;
    for (const std::string& name : tables().names()) list += name + "\t";
    // Row and Col pick the cell that the next two calls act on, so they must come first. The list
    // of names is renewed because tables may have been added or deleted here.
    Ccontrol_->Row(CRow_);
    Ccontrol_->Col(cCol_);
    Ccontrol_->TypeComboBoxList(list);
    Ccontrol_->Text(stgTblName);
  }
  // The panel is looked up with find and not through panel, so closing this form does not load the
  // panel just to disable its button.
  if (auto* motion = dynamic_cast<frmMotion*>(ui::forms().find("frmMotion"))) motion->cmdAngleSetUp->setEnabled(false);
}

// --- the table shown ---

void TblPosM::showNames(const std::string& selected) {
  // Signals are blocked while the box is refilled, so callers load the table themselves by calling
  // selectTable afterwards.
  const QSignalBlocker quiet(cboNamePosTblM);
  cboNamePosTblM->clear();
  for (const std::string& name : tables().names()) cboNamePosTblM->addItem(QString::fromStdString(name));
  // findText gives -1 for an unknown name, which becomes 0, the first entry.
  cboNamePosTblM->setCurrentIndex(std::max(0, cboNamePosTblM->findText(QString::fromStdString(selected))));
}

void TblPosM::selectTable(const std::string& name) {
  stgTblName = name;
  TableXYZUnit = tables().xyzUnit(name);
  TableRUnit = tables().rUnit(name);
  // A tilt table stores its tilt code in place of an R unit. The code moves to the shared stage
  // values and the form keeps the word "TILT"; ConvertRMS does the reverse when it saves.
  if (isTiltCode(TableRUnit)) {
    stageValues().TiltCode = TableRUnit;
    TableRUnit = "TILT";
  }
  // The units are set by now, as showRows picks the number of decimals from them.
  showRows();
  ApplyTableUnits();
}

void TblPosM::showRows() {
  const auto rows = tables().rows(stgTblName);
  // Writing cell text raises change notices; with this flag set cellChanged ignores them, so
  // filling the grid does not save the rounded texts back to the database.
  showing_ = true;
  vaPosTab.MaxRows(static_cast<long>(rows.size()));
  const int xyzDecimals = unitDecimals(TableXYZUnit), rDecimals = unitDecimals(TableRUnit);
  long row = 0;
  for (const PositionRow& at : rows) {
    vaPosTab.Row(++row);
    // The order must match the grid columns 1 to 8, since column col takes texts[col - 1].
    const std::string texts[] = {at.position,
                                 at.recipe,
                                 fixed(at.x, xyzDecimals),
                                 fixed(at.y, xyzDecimals),
                                 fixed(at.z, xyzDecimals),
                                 fixed(at.r, rDecimals),
                                 stgTblName,
                                 std::to_string(at.sort)};
    for (long col = 1; col <= kColumns; ++col) {
      vaPosTab.Col(col);
      vaPosTab.Text(texts[col - 1]);
    }
  }
  showing_ = false;
  // Runs after the flag is cleared; the header texts it writes are in row 0, which cellChanged
  // ignores.
  FormatPosGrid();
}

void TblPosM::FormatPosGrid() {
  vaPosTab.MaxCols(kColumns);
  // A bound grid heads its columns with the fields it shows.
  const char* const fields[kColumns] = {"position", "Recipe", "x", "y", "Z", "r", "TableName", "Sort"};
  vaPosTab.Row(0);
  for (long col = 1; col <= kColumns; ++col) {
    vaPosTab.Col(col);
    vaPosTab.Text(fields[col - 1]);
  }
  vaPosTab.Col(kPositionCol);
  vaPosTab.Row(-1);
  vaPosTab.CellType(ui::grid::CellTypeText);
  vaPosTab.Col(kRecipeCol);
  vaPosTab.CellType(ui::grid::CellTypeComboBox);
  vaPosTab.TypeComboBoxList(RecipeList);
  const bool recipes = optEntResipe->isChecked();
  setModeWidths(recipes ? 18 : 0, recipes ? 5 : 8);
  // Table name and sort number are filled in but hidden, as are the position label and recipe in
  // positions mode.
  setColumnWidth(7, 0);
  setColumnWidth(8, 0);
}

void TblPosM::setModeWidths(double labelsAndRecipes, double coordinates) {
  for (long col : {1, 2}) setColumnWidth(col, labelsAndRecipes);
  for (long col = 3; col <= 6; ++col) setColumnWidth(col, coordinates);
}

// A column of width 0 is not shown.
void TblPosM::setColumnWidth(long col, double width) {
  vaPosTab.ColWidth(col, width);
  // ColHidden acts on the current column, so Col has to be set first. The grid's current column is
  // left changed for whoever uses it next.
  vaPosTab.Col(col);
  vaPosTab.ColHidden(width == 0);
}

void TblPosM::SetCellSize() {
  const bool recipes = optEntResipe->isChecked();
  setModeWidths(recipes ? 18 : 0, recipes ? 7 : 8);
  place(recipes);
}

void TblPosM::place(bool recipes) {
  // The form widens to the left in recipe mode and keeps its right edge nearly in place: 6250 +
  // 9000 = 15250 against 9975 + 5310 = 15285.
  move(recipes ? 6250 : 9975, 5025);
  resize(recipes ? 9000 : 5310, 6090);
}

void TblPosM::ApplyTableUnits() {
  // Called at the end of selectTable, so choosing a table also switches the panel to its units.
  // Without motors a message is shown and the table stays on display.
  if (!window_.MotionInstalled()) {
    ui::msgBox(kSelectMotors);
    return;
  }
  frmMotion& motion = panel();
  if (window_.AxisRInstalled()) motion.InputMsr(vb::UCase(TableRUnit));
  if (window_.AxisXInstalled() || (window_.AxisZInstalled() && !window_.AxisYInstalled()))
    motion.InputMsxyz(vb::UCase(TableXYZUnit));
}

// Gives the first column visible in the current mode; columns 1 and 2 have width 0 in positions
// mode, so the active cell goes to x there.
long TblPosM::modeColumn() const { return optEntResipe->isChecked() ? kPositionCol : kXCol; }

long TblPosM::activeRow() const { return vaPosTab.ActiveRow(); }

void TblPosM::makeActive(long row) {
  vaPosTab.Col(modeColumn());
  // Keeps the row inside the table: in a table of 4 rows, 0 becomes 1 and 9 becomes 4. The inner
  // maximum keeps the upper bound at 1 for an empty table, as std::clamp requires a bound not
  // below the lower one.
  vaPosTab.Row(std::clamp(row, 1L, std::max(1L, vaPosTab.MaxRows())));
  vaPosTab.Action(ui::grid::ActionActiveCell);
  vaPosTabView->setFocus();
}

std::string TblPosM::recipesTag() const { return optEntResipe->property("Tag").toString().toStdString(); }

bool TblPosM::CheckRecipes() {
  bool complete = true;
  // Stops at the first empty recipe. A table without rows counts as complete.
  for (long row = 1; row <= vaPosTab.MaxRows() && complete; ++row) complete = !vaPosTab.textAt(kRecipeCol, row).empty();
  setBackColour(*optEntResipe, complete ? vb::vbButtonFace : kYellow);
  // recipesTag hands this result out, so it reflects the last check and not necessarily the
  // present cells.
  optEntResipe->setProperty("Tag", complete ? "OK" : "Empty");
  return complete;
}

// The recipe column takes the entries of its list only, not typed text.
bool TblPosM::isRecipeChoice(const std::string& text) const {
  // Entries are separated by tabs, and putting tabs around both sides makes whole entries match:
  // in "Thin\tThick\t" the text "Thi" is not found. The last entry matches only if the list ends
  // with a tab. Case counts.
  return ("\t" + RecipeList).find("\t" + text + "\t") != std::string::npos;
}

void TblPosM::cellChanged(long col, long row) {
  // Skips changes made by showRows and those in the header row.
  if (showing_ || row < 1) return;
  const std::string text = vaPosTab.textAt(col, row);
  try {
    if (col == kPositionCol) {
      const auto rows = tables().rows(stgTblName);
      // setR stores R and the label together, so the present R is read back from the table and
      // passed along unchanged. The at call throws if the row is not in the table.
      const PositionRow& at = rows.at(static_cast<std::size_t>(row - 1));
      tables().setR(stgTblName, row, at.r, text);
    } else if (col == kRecipeCol) {
      // A text that is not in the list is dropped by drawing the stored rows again.
      if (!isRecipeChoice(text)) return showRows();
      tables().setRecipe(stgTblName, row, text);
      CheckRecipes();
    } else if (col >= kXCol && col <= kRCol) {
      double values[4];
      // The four coordinates are saved together, so one unreadable cell stops the save before
      // anything is written.
      for (long axis = 0; axis < 4; ++axis) values[axis] = vb::CDbl(vaPosTab.textAt(kXCol + axis, row));
      tables().setCoordinates(stgTblName, row, values[0], values[1], values[2], values[3]);
    }
  } catch (const std::exception&) {
    // Puts the stored values back in the grid before the error travels on, so a rejected entry
    // does not stay on show.
    showRows();
    throw;
  }
}

// --- tables ---

void TblPosM::newTable() {
  // Asks again after a refused name, with a fresh dialog and a new proposal, until a table is
  // created or the user cancels.
  for (;;) {
    frmTableName naming(tables().proposedName());
    naming.show(true, this);
    const std::string name = naming.answer;
    if (ui::equalNoCase(name, "Abort")) return;
    try {
      tables().create(name);
    } catch (const com::ComError& refused) {
      ui::msgBox(refused.description());
      continue;
    }
    showNames(name);
    selectTable(name);
    makeActive(1);
    CheckRecipes();
    return;
  }
}

void TblPosM::deleteTable() {
  // The default table goes to remove without a question; for other tables the user must confirm
  // first.
  if (!ui::equalNoCase(stgTblName, PositionTables::kDefault) &&
      ui::msgBox("The table " + stgTblName + " and all its positions will be deleted.", ui::vbOKCancel) != ui::vbOK)
    return;
  std::string shown;
  try {
    // remove returns the name of the table to show next. If it refuses, the present table stays
    // selected.
    shown = tables().remove(stgTblName);
  } catch (const com::ComError& refused) {
    ui::msgBox(refused.description());
    return;
  }
  showNames(shown);
  selectTable(shown);
}

void TblPosM::clearTable() {
  // With a single row left the request is refused before the database is touched.
  if (tables().rows(stgTblName).size() == 1) {
    ui::msgBox("You may not delete the last record.");
    return;
  }
  tables().clear(stgTblName);
  showRows();
  makeActive(1);
}

void TblPosM::AddPosition(double x, double y, double z, double r) {
  tables().add(stgTblName, x, y, z, r);
  showRows();
  // The new last row becomes the active one. ProcessPositionInfo depends on this, because
  // EnterPositions writes into the active row.
  makeActive(vaPosTab.MaxRows());
  CheckRecipes();
}

void TblPosM::deleteLine() {
  const auto rows = tables().rows(stgTblName);
  long a = activeRow();
  const long b = static_cast<long>(rows.size());
  if (a < 1 || a > b) return;
  try {
    // The row is removed by its database id, found by its place in the list: grid row a is element
    // a - 1.
    tables().removeRow(stgTblName, rows[static_cast<std::size_t>(a - 1)].id);
  } catch (const com::ComError& refused) {
    ui::msgBox(refused.description());
    return;
  }
  // After the last row is deleted the one above becomes active: row 4 of 4 leads to row 3.
  // Elsewhere the number stays, so deleting row 2 activates the former row 3.
  if (a == b) --a;
  showRows();
  makeActive(a);
  CheckRecipes();
}

void TblPosM::moveLine(int step) {
  const long row = activeRow(), n = vaPosTab.MaxRows();
  const long other = row + step;
  // At either end of the table, or with fewer than two rows, nothing is swapped and the focus
  // returns to the same row.
  if (n < 2 || other < 1 || other > n) return makeActive(row);
  tables().swap(stgTblName, row, other);
  showRows();
  // The active cell follows the moved line, so repeated clicks carry the same position further.
  makeActive(other);
}

// --- units ---

void TblPosM::ConvertXYZMS(const std::string& oldCode, const std::string& newCode) {
  // Converts from the stored values and not from the rounded grid texts; R is passed through
  // unchanged. The sort number serves as the row number here, so the two must agree.
  const auto rows = tables().rows(stgTblName);
  for (const PositionRow& at : rows)
    tables().setCoordinates(stgTblName, at.sort, convertXYZ(at.x, oldCode, newCode), convertXYZ(at.y, oldCode, newCode),
                            convertXYZ(at.z, oldCode, newCode), at.r);
  tables().setXyzUnit(stgTblName, newCode);
  // Must be set before showRows, which takes the decimals from it.
  TableXYZUnit = newCode;
  showRows();
  makeActive(std::max(LastEntryRow, 1L));
}

void TblPosM::ConvertRMS(const std::string& oldCode, const std::string& newCode) {
  frmMotion& motion = panel();
  // Converting to or from tilt needs the tilt code in force, the motor steps per degree and the
  // resolution of the R axis, gathered here once for the whole table.
  const TiltGeometry tilt{stageValues().TiltCode, motion.tiltStepsPerDegree(), window_.RAxisResolution()};
  for (const PositionRow& at : tables().rows(stgTblName)) {
    const RPosition converted = convertR({at.r, at.position}, at.sort, oldCode, newCode, tilt);
    // A conversion can change the position label as well as R, so both are written together.
    tables().setR(stgTblName, at.sort, converted.r, converted.label);
  }
  // For the unit "TILT" the tilt code itself is stored, from which selectTable recognises a tilt
  // table later. A unit such as "tilt" is caught too, as the comparison is made in upper case.
  const std::string stored = vb::UCase(newCode) == "TILT" ? stageValues().TiltCode : newCode;
  tables().setRUnit(stgTblName, stored);
  TableRUnit = isTiltCode(stored) ? "TILT" : stored;
  showRows();
  makeActive(std::max(LastEntryRow, 1L));
}

// Changes the stored unit alone; the rows, TableRUnit and the grid stay as they are.
void TblPosM::setHeaderRMS(const std::string& code) { tables().setRUnit(stgTblName, code); }

long TblPosM::positionRowCount() { return vaPosTab.MaxRows(); }

// Returns the text as displayed, rounded to the decimals of the R unit.
std::string TblPosM::positionR(long row) { return vaPosTab.textAt(kRCol, row); }

void TblPosM::setPositionR(long row, double steps) {
  // setCoordinates writes four values at once, so x, y and z are read from the table and put back
  // unchanged.
  const auto rows = tables().rows(stgTblName);
  const PositionRow& at = rows.at(static_cast<std::size_t>(row - 1));
  tables().setCoordinates(stgTblName, row, at.x, at.y, at.z, steps);
  showRows();
}

// --- capture ---

// Refused while the panel moves the stage: a position read then would be stale.
void TblPosM::getPosition() {
  if (TableBusy) return;
  if (!drivesOn()) return;
  frmMotion& motion = panel();
  if (motion.movePending()) {
    ui::msgBox("The stage is moving.  Get the position after the move has ended.");
    return;
  }
  // Stays set until EnterPositions has stored the values. GetPositions refreshes the shared stage
  // values, which are read afterwards.
  TableBusy = true;
  motion.GetPositions();
  const StageValues& at = stageValues();
  ProcessPositionInfo(at.CurrentXPos, at.CurrentYPos, at.CurrentZPos, at.CurrentRPos);
}

// A table without rows gets one for the capture.
void TblPosM::ProcessPositionInfo(double x, double y, double z, double r) {
  // The row must be added before EnterPositions runs, since that writes to the active row and
  // AddPosition makes the new one active. Without Auto add the row already active is overwritten.
  if (optAutoPos->isChecked() || vaPosTab.MaxRows() == 0) AddPosition(0, 0, 0, 0);
  // A tilt table keeps R in motor steps; the panel reports the tilt angle.
  if (TableRUnit == "TILT") r = vb::Round(vb::CDbl(panel().TiltToMotor(vb::CStr(r), stageValues().TiltCode)), 0);
  EnterPositions(x, y, z, r);
}

void TblPosM::EnterPositions(double x, double y, double z, double r) {
  const long row = activeRow();
  tables().setCoordinates(stgTblName, row, x, y, z, r);
  // Remembered so that a later change of units can return to the row last captured.
  LastEntryRow = row;
  showRows();
  makeActive(row);
  TableBusy = false;
}

// --- stage moves ---

void TblPosM::moveToRow(long row) {
  if (TableBusy) return;
  // Set before the warning is shown, so that no other move or capture can start while the dialog
  // is open.
  TableBusy = true;
  if (!SkipMoveWarning) {
    frmAvoidTruble1 warning;
    warning.show(true, this);
    // Read before the Tag, so a tick takes effect whichever button closed the dialog. Later clicks
    // on a row number then move at once.
    if (warning.chkDontShowit->isChecked()) SkipMoveWarning = true;
    if (warning.Tag != "Move") {
      TableBusy = false;
      return;
    }
  }
  // The range is widened before the value is set, so that the row lies within it.
  fmsStepUpDn->setMax(std::max(2L, vaPosTab.MaxRows()));
  // Later steps and EndMotion go by StepRow, so it has to name the row the stage is heading for.
  StepRow = row;
  fmsStepUpDn->setValue(static_cast<int>(row));
  txtRowNbr->setText(QString::number(row));
  highlightRows(true);
  const std::string answer = panel().GotoPosition(vaPosTab.textAt(3, row), vaPosTab.textAt(4, row),
                                                  vaPosTab.textAt(5, row), vaPosTab.textAt(6, row), true, row);
  // On "OK" the move is under way: the highlight and TableBusy stay until EndMotion or
  // EndMotionCleanup clears them. Another answer means no move, so both are undone here.
  if (answer == "OK") return;
  highlightRows(false);
  makeActive(row);
  TableBusy = false;
}

void TblPosM::StepPosUpDown(bool up) {
  // Up means towards the top of the table and so lowers the row number.
  const int value = fmsStepUpDn->value() + (up ? -1 : 1);
  fmsStepUpDn->setMax(std::max(2L, vaPosTab.MaxRows()));
  // Wraps round at the ends: with 5 rows, down from 5 gives 6 and becomes 1, while up from 1 gives
  // 0 and becomes 5.
  const int wrapped = value < fmsStepUpDn->min()   ? fmsStepUpDn->max()
                      : value > fmsStepUpDn->max() ? fmsStepUpDn->min()
                                                   : value;
  fmsStepUpDn->setValue(wrapped);
  step();
}

void TblPosM::step() {
  const long rows = vaPosTab.MaxRows();
  if (!window_.MotionInstalled()) {
    fmsStepUpDn->setMax(static_cast<int>(std::max(2L, rows)));
    // The button's range reaches at least 2, so the value is limited to the rows that exist.
    // Without motors the selection still moves, and then the message explains why the stage does
    // not.
    StepRow = std::min<long>(fmsStepUpDn->value(), rows);
    makeActive(StepRow);
    ui::msgBox(kSelectMotors);
    return;
  }
  if (TableBusy) return;
  // With fewer than two rows there is no other position to step to.
  if (rows < 2) return;
  TableBusy = true;
  fmsStepUpDn->setMax(static_cast<int>(rows));
  StepRow = fmsStepUpDn->value();
  StepToPosition();
}

void TblPosM::StepToPosition() {
  txtRowNbr->setText(QString::number(StepRow));
  const std::string answer =
      panel().GotoPosition(vaPosTab.textAt(3, StepRow), vaPosTab.textAt(4, StepRow), vaPosTab.textAt(5, StepRow),
                           vaPosTab.textAt(6, StepRow), true, StepRow);
  // When the move is accepted TableBusy remains set and the routine that ends the motion releases
  // it; otherwise nothing will end, so it is released here.
  if (answer != "OK") {
    highlightRows(false);
    TableBusy = false;
  }
  makeActive(StepRow);
}

void TblPosM::EndMotionCleanup(long row) {
  // A negative row leaves everything as it is, TableBusy included. Row 0 activates the first row,
  // and a positive one activates that row.
  if (row < 0) return;
  highlightRows(false);
  makeActive(row > 0 ? row : 1);
  TableBusy = false;
}

void TblPosM::EndMotion(const std::string&) {
  highlightRows(false);
  // Ends on the row the move was made for. The motor name passed in is not used.
  makeActive(StepRow);
  ui::forms().unload("frmWaitRes");
  // From here on captures and moves are accepted again.
  TableBusy = false;
  setBackColour(*panel().cmdEnableMotors, kGreen);
}

// Closes the move through EndMotion, so the table is released here just as after an ordinary end.
void TblPosM::TableLimitDisp(const std::string& motorName) {
  setBackColour(*panel().cmdEnableMotors, kGreen);
  EndMotion(motorName);
}

// Whole rows are highlighted while a move from a row number runs.
void TblPosM::highlightRows(bool whole) {
  vaPosTabView->setSelectionBehavior(whole ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void definePositionTableForm(vorncore::MainWindowPort& window, TblPosM::ProjectDatabase currentProjectDb) {
  // The window is held by reference and must outlive the registration; the database function is
  // copied, so the caller's own may go.
  ui::forms().define("TblPosM", [&window, currentProjectDb] { return new TblPosM(window, currentProjectDb); });
}

}  // namespace vornmotion

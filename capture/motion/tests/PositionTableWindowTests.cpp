// The position-table window with the real motion panel on the simulated 6K4, over a project
// database made from the delivered template, as the operator uses it.
#include <filesystem>

#include "StageFixture.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "motion/Sim6K4.h"
#include "testing/PeerProcess.h"
#include "vorncore/SchemaUpgrade.h"
#include "vornmotion/ControlColours.h"
#include "vornmotion/PositionDialogs.h"
#include "vornstage/PositionTables.h"
#include "vornmotion/TblPosM.h"
#include "vornmotion/frmTiltSetup.h"
#include "vornscript/VornScript.h"
#include "vornscripttesting/ScriptForm.h"

namespace vornmotion::test {
namespace {

class PositionTableWindow : public MotionPanelTest {
 protected:
  // Gives a test its project database and the loaded panel, but not the window, so a test can
  // still change the tables in `db` before open().
  PositionTableWindow() {
    projectDb();
    load();
  }

  TblPosM& open() { return openTable(); }
  std::vector<long> sorts() {
    std::vector<long> numbers;
    for (const vornstage::PositionRow& row : rows()) numbers.push_back(row.sort);
    return numbers;
  }
  // Names the new table in "Name New Table".
  void name(const std::string& answer) {
    // Just queued here: the handler runs when a later click opens the dialog, after name() has
    // returned, so it holds `answer` by value. The cast to a reference throws if another form
    // comes up.
    script.expectForm("frmTableName", [answer](ui::ModalDialog& dialog) {
      auto& naming = dynamic_cast<frmTableName&>(dialog);
      naming.Text1->setText(QString::fromStdString(answer));
      naming.cmdButton->click();
    });
  }
  // Checks the proposed name and cancels, so the question leaves no new table behind.
  void proposalIs(const std::string& expected) {
    script.expectForm("frmTableName", [expected](ui::ModalDialog& dialog) {
      auto& naming = dynamic_cast<frmTableName&>(dialog);
      EXPECT_EQ(naming.Text1->text().toStdString(), expected);
      naming.cmbCancel->click();
    });
  }
};

TEST_F(PositionTableWindow, OpensOnDefaultAndEnablesAngleSetup) {
  open();
  EXPECT_EQ(table->windowTitle(), "Position Table - Multi Recipe");
  EXPECT_EQ(table->tableName(), "Default");
  EXPECT_EQ(table->cboNamePosTblM->currentText(), "Default");
  EXPECT_TRUE(panel->cmdAngleSetUp->isEnabled());
  EXPECT_EQ(table->lblStepMode().text(), "Joystk step enabled");
  EXPECT_FALSE(table->tableBusy());
}

TEST_F(PositionTableWindow, TheModesSetTheColumnWidthsAndTheRecipeColumnTakesNoTypedText) {
  open();
  // Columns are 1 position, 2 recipe, 3 to 6 X, Y, Z and R; a width of 0 hides a column, and 7 and
  // 8 stay hidden in both modes.
  const auto widths = [&] {
    std::vector<double> each;
    for (long col = 1; col <= 8; ++col) each.push_back(table->vaPosTab.ColWidth(col));
    return each;
  };
  EXPECT_EQ(widths(), (std::vector<double>{0, 0, 8, 8, 8, 8, 0, 0})) << "Positions";
  EXPECT_EQ(table->width(), 5310);
  table->optEntResipe->click();
  EXPECT_EQ(widths(), (std::vector<double>{18, 18, 7, 7, 7, 7, 0, 0})) << "Recipes, as the mode sizes them";
  EXPECT_EQ(table->width(), 9000);
  // Adding a row reloads the grid, which is what gives the columns their reload widths of 5
  // instead of 7.
  table->cmdAddPos->click();
  EXPECT_EQ(widths(), (std::vector<double>{18, 18, 5, 5, 5, 5, 0, 0})) << "Recipes, as a reload formats them";
  EXPECT_EQ(table->width(), 9000) << "a reload does not move the window";
  table->optEntTbl->click();
  EXPECT_EQ(widths(), (std::vector<double>{0, 0, 8, 8, 8, 8, 0, 0}));
  // Arguments are column, then row. The text has to be turned away both in the cell and in the
  // stored row.
  table->vaPosTab.typeText(2, 1, "Steel:Depth");
  EXPECT_EQ(table->vaPosTab.textAt(2, 1), "") << "recipes are picked from the list, not typed";
  EXPECT_EQ(rows()[0].recipe, "");
}

TEST_F(PositionTableWindow, TheGridsColumnsAreHeadedByTheFieldsTheyShow) {
  open();
  const auto heads = [&] {
    std::vector<std::string> shown;
    // The view counts columns from 0 while the grid counts from 1, so 0 to 7 here are the grid's
    // columns 1 to 8. Hidden ones are left out.
    for (int col = 0; col < 8; ++col)
      if (!table->vaPosTabView->isColumnHidden(col))
        shown.push_back(
            table->vaPosTabView->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    return shown;
  };
  EXPECT_EQ(heads(), (std::vector<std::string>{"x", "y", "Z", "r"})) << "Positions";
  table->optEntResipe->click();
  table->cmdAddPos->click();
  EXPECT_EQ(heads(), (std::vector<std::string>{"position", "Recipe", "x", "y", "Z", "r"})) << "Recipes";
}

TEST_F(PositionTableWindow, NewTablesAreNamedByTheRuleAndDuplicatesRefused) {
  vornstage::PositionTables(db).create("Table 13");
  open();
  proposalIs("Table 4");
  table->cmdNewTbl->click();
  // Three answers for one click: default is refused because it differs from Default just in case,
  // the naming dialog comes again, and abort typed as a name ends it without a table.
  name("default");
  script.expectMsgBox("The name default already exist.  The Name is not case sensitive. Please choose a new name.",
                      ui::vbOK);
  name("abort");
  table->cmdNewTbl->click();
  EXPECT_EQ(vornstage::PositionTables(db).names(), (std::vector<std::string>{"Default", "Table 13"}));
  name("Steel");
  table->cmdNewTbl->click();
  EXPECT_EQ(table->tableName(), "Steel");
  EXPECT_EQ(table->vaPosTab.MaxRows(), 1);
  EXPECT_EQ(table->recipesTag(), "Empty") << "a new table has no recipe yet";
}

TEST_F(PositionTableWindow, CaptureWithAutoAddAndAMoveFromARowNumber) {
  open();
  gotoTyped("2", "", "");
  settle(3000);
  // Auto add makes a capture append a row; without it the active row is overwritten.
  table->optAutoPos->setChecked(true);
  table->cmdGetPos->click();
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_DOUBLE_EQ(rows()[1].x, 2);
  EXPECT_EQ(activeRow(), 2);

  // A click on a row number asks first. Command2 goes on with the move, cmbCancel and the close
  // box drop it, and the three clicks below take one way each.
  script.expectForm("frmAvoidTruble1", [](ui::ModalDialog& dialog) {
    auto& warning = dynamic_cast<frmAvoidTruble1&>(dialog);
    warning.Command2->click();
  });
  // The window counts as busy from the click until the panel reports the end of the move, which
  // also makes row 1 active.
  table->vaPosTab.clickCell(0, 1);  // row 1: X 0
  EXPECT_TRUE(table->tableBusy());
  settle(3000);
  EXPECT_FALSE(table->tableBusy());
  EXPECT_EQ(label(panel->lblXPos), "X:0");
  EXPECT_EQ(activeRow(), 1);

  script.expectForm("frmAvoidTruble1", [](ui::ModalDialog& dialog) {
    auto& warning = dynamic_cast<frmAvoidTruble1&>(dialog);
    warning.cmbCancel->click();
  });
  // Row 2 holds X 2 while the stage is at 0, so a move in spite of Cancel would change the label.
  table->vaPosTab.clickCell(0, 2);
  EXPECT_FALSE(table->tableBusy()) << "Cancel moves nothing";
  EXPECT_EQ(label(panel->lblXPos), "X:0");

  script.expectForm("frmAvoidTruble1", [](ui::ModalDialog& dialog) { dynamic_cast<frmAvoidTruble1&>(dialog).close(); });
  table->vaPosTab.clickCell(0, 2);
  settle(3000);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_FALSE(table->tableBusy()) << "the close box counts as Cancel";
  EXPECT_EQ(label(panel->lblXPos), "X:0");
}

TEST_F(PositionTableWindow, AMoveFromARowNumberHighlightsWholeRowsUntilItEnds) {
  open();
  table->AddPosition(4, 0, 0, 0);
  script.expectForm("frmAvoidTruble1", [](ui::ModalDialog& dialog) {
    auto& warning = dynamic_cast<frmAvoidTruble1&>(dialog);
    // Ticked on the first move, so the second click must start its move with no form queued for
    // it.
    warning.chkDontShowit->setChecked(true);
    warning.Command2->click();
  });
  table->vaPosTab.clickCell(0, 2);
  // Whole rows are selected just while the move runs; afterwards single cells can be picked again.
  EXPECT_EQ(table->vaPosTabView->selectionBehavior(), QAbstractItemView::SelectRows);
  settle(3000);
  EXPECT_EQ(table->vaPosTabView->selectionBehavior(), QAbstractItemView::SelectItems);
  table->vaPosTab.clickCell(0, 1);  // no Warning again
  EXPECT_EQ(table->txtRowNbr->text(), "1");
  settle(3000);
  EXPECT_EQ(label(panel->lblXPos), "X:0");

  // Yellow is set by hand as the sign of a pending move, so that the change to green can be
  // credited to TableLimitDisp().
  setBackColour(*panel->cmdEnableMotors, kYellow);
  table->TableLimitDisp("X");
  EXPECT_EQ(backColour(*panel->cmdEnableMotors), kGreen);
  EXPECT_FALSE(table->tableBusy());
}

TEST_F(PositionTableWindow, GetPositionNeverStartsAMoveAndWaitsForOne) {
  open();
  gotoTyped("2", "", "");
  script.expectMsgBox("The stage is moving.  Get the position after the move has ended.", ui::vbOK);
  table->cmdGetPos->click();
  EXPECT_DOUBLE_EQ(rows()[0].x, 0) << "nothing captured mid-move";
  settle(3000);
  // On the panel a Goto with this text would start a move to 7. A capture has to read the stage
  // and ignore the box.
  panel->txtXPos->setText("7");  // left in a box of the panel
  table->cmdGetPos->click();
  EXPECT_DOUBLE_EQ(rows()[0].x, 2);
  // Waits although nothing should move: a move started by mistake would show in the label by then.
  settle(3000);
  EXPECT_EQ(label(panel->lblXPos), "X:2") << "no move to the box's text";
  EXPECT_FALSE(table->tableBusy());
}

TEST_F(PositionTableWindow, ACaptureIntoATableWithoutRowsAddsOne) {
  db->Execute("DELETE FROM tblPositionTabls");  // Default as the schema upgrade leaves it
  open();
  EXPECT_EQ(table->vaPosTab.MaxRows(), 0);
  // With no row to delete this has to pass quietly: no message is queued for it.
  table->cmdDelPos->click();
  gotoTyped("3", "", "");
  settle(3000);
  // Auto add is not switched on, yet the capture appends, because there is no active row to
  // overwrite.
  table->cmdGetPos->click();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_DOUBLE_EQ(rows()[0].x, 3);
}

TEST_F(PositionTableWindow, StepsWrapInBothDirections) {
  open();
  // With the next line the rows hold X 0, 1 and 2, so the label tells which row the stage went to.
  table->AddPosition(1, 0, 0, 0);
  table->AddPosition(2, 0, 0, 0);
  // From the first row a step back lands on the last, row 3, at X 2; from the last a step on lands
  // on row 1.
  table->StepPosUpDown(true);  // back from row 1
  EXPECT_EQ(table->txtRowNbr->text(), "3");
  settle(3000);
  EXPECT_EQ(label(panel->lblXPos), "X:2");
  table->StepPosUpDown(false);  // next from row 3
  EXPECT_EQ(table->txtRowNbr->text(), "1");
  settle(3000);
  EXPECT_EQ(label(panel->lblXPos), "X:0");
  EXPECT_FALSE(table->tableBusy());

  table->cmdClearTbl->click();
  gotoTyped("3", "", "");
  settle(3000);
  table->StepPosUpDown(false);
  table->StepPosUpDown(true);
  settle(3000);
  EXPECT_FALSE(table->tableBusy());
  EXPECT_EQ(label(panel->lblXPos), "X:3") << "a one-row table does not step";
}

TEST_F(PositionTableWindow, LinesKeepSortWithoutGapsAndClearLeavesNoRecipe) {
  open();
  table->AddPosition(1, 0, 0, 0);
  table->AddPosition(2, 0, 0, 0);
  table->AddPosition(3, 0, 0, 0);
  // The rows hold X 0, 1, 2 and 3. Deleting row 2 takes out X 1, the rows below move up and sort
  // closes to 1, 2, 3, while the active row stays 2.
  table->vaPosTab.moveActiveCell(3, 2);
  table->cmdDelPos->click();
  EXPECT_EQ(sorts(), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(activeRow(), 2);
  table->vaPosTab.moveActiveCell(3, 3);
  table->cmdDelPos->click();
  EXPECT_EQ(sorts(), (std::vector<long>{1, 2}));
  EXPECT_EQ(activeRow(), 2) << "the row above the deleted last";
  // Row 2 is the one that was third at first. Its position text is still 3, since a delete
  // renumbers sort and leaves the text alone, so the text shows where the row travels.
  table->cmdMvupPos->click();
  EXPECT_EQ(rows()[0].position, "3");
  EXPECT_EQ(activeRow(), 1);
  table->cmdMvupPos->click();
  EXPECT_EQ(rows()[0].position, "3") << "row 1 does not move up";
  table->cmdMvdnPos->click();
  EXPECT_EQ(rows()[1].position, "3");
  table->cmdClearTbl->click();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].recipe, "");
  EXPECT_EQ(sorts(), std::vector<long>{1});
  script.expectMsgBox("You may not delete the last record.", ui::vbOK);
  table->cmdDelPos->click();
  // A box answers one call, so the second refusal needs an answer of its own.
  script.expectMsgBox("You may not delete the last record.", ui::vbOK);
  table->cmdClearTbl->click();
  EXPECT_EQ(script.pending(), 0u) << "a one-row table is neither shortened nor cleared";
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PositionTableWindow, DefaultCannotBeDeletedAndOthersAreAsked) {
  open();
  script.expectMsgBox(
      "You can NOT use [Delete] with the 'Default' table.  Consider using [CLEAR].  \r\nThis will clear all rows from "
      "the position table.  The 'Default' table can\r\nbe cleared and reused when positions are not fixed.",
      ui::vbOK);
  table->cmdDelTbl->click();
  name("Steel");
  table->cmdNewTbl->click();
  script.expectMsgBox("The table Steel and all its positions will be deleted.", ui::vbCancel);
  table->cmdDelTbl->click();
  EXPECT_EQ(table->tableName(), "Steel");
  script.expectMsgBox("The table Steel and all its positions will be deleted.", ui::vbOK);
  table->cmdDelTbl->click();
  EXPECT_EQ(table->tableName(), "Default");
  EXPECT_EQ(vornstage::PositionTables(db).names(), std::vector<std::string>{"Default"});
}

TEST_F(PositionTableWindow, ClosingAsksForMissingRecipesAndWritesTheScriptCell) {
  ui::grid::Sheet scriptGrid;
  scriptGrid.MaxCols(3);
  scriptGrid.MaxRows(3);
  open();
  // Sheet, row and column together name the cell that gets the table's name on closing: column 1,
  // row 2.
  table->Ccontrol(&scriptGrid);
  table->CRow(2);
  table->cCol(1);
  const std::string question =
      " You must have a recipe assigned to each row in position table before collecting data with the table.\r\nYou "
      "have missing recipes.  Select [OK] if you want to close table to create or modify recipes.\r\nSelect [Cancel] "
      "if you want to cancel closing the table and then assign the missing recipes.";
  script.expectMsgBox(question, ui::vbCancel);
  table->cmdExitTbl->click();
  EXPECT_TRUE(ui::forms().isLoaded("TblPosM"));
  EXPECT_EQ(scriptGrid.textAt(1, 2), "") << "nothing written back";
  // The recipe goes into the database and into the shown cell as well, since the window has
  // already read its rows.
  vornstage::PositionTables(db).setRecipe("Default", 1, "Steel:Depth");
  table->vaPosTab.Col(2);
  table->vaPosTab.Row(1);
  table->vaPosTab.Text("Steel:Depth");
  table->cmdExitTbl->click();
  EXPECT_FALSE(ui::forms().isLoaded("TblPosM"));
  EXPECT_EQ(scriptGrid.textAt(1, 2), "Default");
  scriptGrid.Col(1);
  scriptGrid.Row(2);
  EXPECT_EQ(scriptGrid.TypeComboBoxList(), "Default\t");
  EXPECT_FALSE(panel->cmdAngleSetUp->isEnabled());
}

TEST_F(PositionTableWindow, UnitChangesConvertTheTableAndTiltCapturesStoreSteps) {
  open();
  table->EnterPositions(1, 0, 0, 90);
  const std::string question =
      "The Position Table will be converted to the new Measurement System.\r\nSelect [OK] if you want to change to "
      "the new measurement systems.\r\nSelect [Cancel] to keep old Measurement system.";
  script.expectMsgBox(question, ui::vbOK);
  choose(panel->cboXYZUnits, "raw");
  // 1 mm is 9842.52 steps, stored as the whole number 9843.
  EXPECT_DOUBLE_EQ(rows()[0].x, 9843);
  EXPECT_EQ(vornstage::PositionTables(db).xyzUnit("Default"), "RAW");
  script.expectMsgBox(question, ui::vbOK);
  choose(panel->cboXYZUnits, "mm");
  // 9843 steps give 1.00005 mm, which two decimals bring back to 1.00.
  EXPECT_DOUBLE_EQ(rows()[0].x, 1.00);

  script.expectMsgBox(question, ui::vbOK);
  choose(panel->cboRUnits, "tilt");
  EXPECT_DOUBLE_EQ(rows()[0].r, 9000) << "90 motor degrees at 36000 steps a revolution";
  // 9000 steps at 300 a degree are 30 degrees, and 55 + 30 = 85.
  EXPECT_EQ(rows()[0].position, "85 Deg");
  EXPECT_EQ(vornstage::PositionTables(db).rUnit("Default"), "TLT1");

  gotoTyped("", "", "65");
  settle(3000);
  table->cmdGetPos->click();
  EXPECT_DOUBLE_EQ(rows()[0].r, 3000) << "the capture stores motor steps, not the angle";
}

TEST_F(PositionTableWindow, TiltSetupRemapsTheStoredSteps) {
  open();
  table->EnterPositions(0, 0, 0, 30);
  script.expectMsgBox(
      "The Position Table will be converted to the new Measurement System.\r\nSelect [OK] if you want to change to "
      "the new measurement systems.\r\nSelect [Cancel] to keep old Measurement system.",
      ui::vbOK);
  choose(panel->cboRUnits, "tilt");
  EXPECT_DOUBLE_EQ(rows()[0].r, 3000) << "30 motor degrees: 65 degrees under TLT1";
  panel->cmdAngleSetUp->click();
  // The setup form stays open after the click, so the test finds it in the form list and works its
  // buttons itself.
  auto& setup = dynamic_cast<frmTiltSetup&>(*ui::forms().find("frmTiltSetup"));
  // The support side stays left, so this one click turns TLT1 into TLT2.
  setup.optTOFp->click();
  setup.cmbOK->click();
  // The angle of 65 is kept as a number. Measured from the surface it is 25 from the normal, and
  // (25 - 55) * 300 = -9000.
  EXPECT_DOUBLE_EQ(rows()[0].r, -9000) << "65 degrees under TLT2";
  EXPECT_EQ(vornstage::PositionTables(db).rUnit("Default"), "TLT2");
  EXPECT_EQ(table->vaPosTab.textAt(6, 1), "-9000");
}

// The joystick's buttons from another process reach the window through the panel: 1 captures,
// 2 and 3 step back and on with wrap.
TEST_F(PositionTableWindow, JoystickButtonsCaptureAndStepTheWindowsRows) {
  open();
  ::testing::PeerProcess joystick("MotorControlLinkPeer", {});
  // Waits 3000, because buttons 2 and 3 start a move that has to end before the checks.
  const auto press = [&](int button) {
    EXPECT_EQ(joystick.ask("write-button " + std::to_string(button) + " 1"), "0");
    settle(3000);
  };
  gotoTyped("2", "", "45");
  settle(3000);
  press(1);
  ASSERT_EQ(rows().size(), 1u) << "Update overwrites the active row";
  EXPECT_DOUBLE_EQ(rows()[0].x, 2);
  EXPECT_DOUBLE_EQ(rows()[0].r, 45);
  table->optAutoPos->setChecked(true);
  gotoTyped("5", "", "0");
  settle(3000);
  press(1);
  ASSERT_EQ(rows().size(), 2u) << "Auto add appends a row";
  EXPECT_DOUBLE_EQ(rows()[1].x, 5);
  EXPECT_FALSE(table->tableBusy());

  // With two rows, back and on reach the same row: back from row 1 wraps to 2. The stage already
  // stands there, so the label stays X:5.
  press(2);  // back from row 1: row 2, where the stage is
  EXPECT_EQ(table->txtRowNbr->text(), "2");
  EXPECT_EQ(label(panel->lblXPos), "X:5");
  press(2);
  EXPECT_EQ(table->txtRowNbr->text(), "1");
  EXPECT_EQ(label(panel->lblXPos), "X:2");
  EXPECT_EQ(label(panel->lblRPos), "R:45");
  EXPECT_EQ(activeRow(), 1);
  press(3);
  EXPECT_EQ(table->txtRowNbr->text(), "2");
  EXPECT_EQ(label(panel->lblXPos), "X:5");
  EXPECT_FALSE(table->tableBusy());
  EXPECT_EQ(rows().size(), 2u) << "steps capture nothing";
}

// A stall during a move to a row ends the move with the panel's message and frees the window.
TEST_F(PositionTableWindow, AStallDuringARowMoveFreesTheWindow) {
  open();
  table->AddPosition(10, 0, 0, 0);
  script.expectForm("frmAvoidTruble1",
                    [](ui::ModalDialog& dialog) { dynamic_cast<frmAvoidTruble1&>(dialog).Command2->click(); });
  table->vaPosTab.clickCell(0, 2);
  ASSERT_TRUE(table->tableBusy());
  // Short enough to leave the 10 mm move under way when the fault comes.
  settle(300);
  script.expectMsgBox("The 'X' motor has stopped on an error (a stall or a drive fault).  Its move has ended.",
                      ui::vbOK);
  sim.injectAxisFault(0, motion::AxisFault::Stall);
  settle(1000);
  EXPECT_EQ(script.pending(), 0u);
  // The stalled move does not arrive, yet it has to end like an arrival: not busy, row 2 active,
  // single cells selectable.
  EXPECT_FALSE(table->tableBusy());
  EXPECT_EQ(activeRow(), 2);
  EXPECT_EQ(table->vaPosTabView->selectionBehavior(), QAbstractItemView::SelectItems);
  EXPECT_TRUE(panel->cmdGotoPos->isEnabled());
}

// A table made through the window reads as a position-table run reads it: its header by type
// and name, its rows by position number.
TEST_F(PositionTableWindow, ATableMadeHereReadsAsAPositionTableRunReadsIt) {
  // The recipe list is filled from tblExperiment. The colon splits a recipe into project and
  // experiment: Steel:Depth gives Steel and Depth.
  for (const char* recipe : {"Steel:Depth", "Glass:Survey"}) {
    const std::string text = recipe;
    auto experiments = db->OpenRecordset("tblExperiment");
    experiments->AddNew();
    (*experiments)["project name"] = com::Variant(text.substr(0, text.find(':')));
    (*experiments)["experiment name"] = com::Variant(text.substr(text.find(':') + 1));
    experiments->Update();
  }
  open();
  name("Steel");
  table->cmdNewTbl->click();
  gotoTyped("2", "", "45");
  settle(3000);
  table->cmdGetPos->click();
  // Switched on after the first capture: that one fills the row the new table came with, the next
  // appends row 2.
  table->optAutoPos->setChecked(true);
  // R is left empty and so stays at 45, which row 2 must then hold.
  gotoTyped("3", "1.5", "");
  settle(3000);
  table->cmdGetPos->click();
  // The entry index counts from 0 and the list is in alphabetical order, not in the order the
  // experiments were added, so 1 is Steel:Depth.
  ASSERT_TRUE(table->vaPosTab.pickEntry(2, 1, 1)) << "the list: Glass:Survey, Steel:Depth";
  ASSERT_TRUE(table->vaPosTab.pickEntry(2, 2, 0));
  table->cmdExitTbl->click();
  ASSERT_FALSE(ui::forms().isLoaded("TblPosM"));

  const auto text = [](const com::Variant& value) { return value.isNull() ? std::string("Null") : value.toString(); };
  auto headerQuery = db->QueryDefs("qrytbltemplate");
  headerQuery->Parameters("tparm")->Value(com::Variant("PT M"));
  headerQuery->Parameters("nparm")->Value(com::Variant("Steel"));
  auto header = headerQuery->OpenRecordset();
  ASSERT_FALSE(header->Eof());
  EXPECT_EQ(text((*header)["o1"].Value()), "Recipe");
  EXPECT_EQ(text((*header)["o2"].Value()), "Positions");
  for (const char* unit : {"Xms", "Yms", "Zms"}) EXPECT_EQ(text((*header)[unit].Value()), "MM") << unit;
  EXPECT_EQ(text((*header)["RMS"].Value()), "DEG");
  header->MoveNext();
  EXPECT_TRUE(header->Eof()) << "one header";

  auto rowsQuery = db->QueryDefs("qrytblpositiontabls");
  rowsQuery->Parameters("tparm")->Value(com::Variant("Steel"));
  struct Read {
    long sort;
    std::string recipe;
    double x, y, r;
    bool operator==(const Read&) const = default;
  };
  std::vector<Read> read;
  for (auto at = rowsQuery->OpenRecordset(); !at->Eof(); at->MoveNext())
    read.push_back({(*at)["Sort"].Value().toLong(), text((*at)["Recipe"].Value()), (*at)["x"].Value().toDouble(),
                    (*at)["y"].Value().toDouble(), (*at)["r"].Value().toDouble()});
  EXPECT_EQ(read, (std::vector<Read>{{1, "Steel:Depth", 2, 0, 45}, {2, "Glass:Survey", 3, 1.5, 45}}));
}

// The script editor opens the window over a "PT M" line of a recipe; the operator picks another
// table and closes the window, and the line then names that table.
TEST_F(PositionTableWindow, OpenedFromAPositionTableLineOfTheScript) {
  const auto programPath = stage().root.path() / "programdb.mdb";
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb", programPath,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directories(fs::programFolder());
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "pencil.BMP", fs::programFolder() / "pencil.BMP",
                             std::filesystem::copy_options::overwrite_existing);
  vornstage::PositionTables tables(db);
  tables.create("Steel");
  // Default is the table that gets closed later, and a row without a recipe would bring up the
  // question about missing recipes.
  tables.setRecipe("Default", 1, "Steel:Depth");
  auto head = db->OpenRecordset("tblExperiment");
  head->AddNew();
  (*head)["project name"] = com::Variant("Steel");
  (*head)["experiment name"] = com::Variant("Depth");
  // Read before Update(): DAO gives the counter its value at AddNew(), and after Update() the new
  // record is not the current one.
  const long id = (*head)["ID"].Value().toLong();
  head->Update();
  auto lines = db->OpenRecordset("tblExpList");
  lines->AddNew();
  (*lines)["experimentlink"] = com::Variant(id);
  (*lines)["Sort"] = com::Variant(short{1});
  (*lines)["funcType"] = com::Variant("PT M");
  (*lines)["funcName"] = com::Variant("Steel");
  (*lines)["Cols"] = com::Variant(short{0});
  lines->Update();

  vorncore::testing::RecordingScriptHost host;
  vornscript::VornScript editor{host};
  vornscript::testing::ScriptForm form;
  form.bind(editor, dao::DBEngine::instance().OpenDatabase(programPath.string()));
  editor.RemoteDB(db);
  editor.MainWindow(&window);
  window.answers["motorsEnableTag"] = com::Variant("On");
  ASSERT_TRUE(editor.LoadScriptType(db->Name(), "Steel", "Depth", true, std::nullopt, "Normal"));

  std::string shownFirst;
  // The checks straight after clickButton() already find the window closed, so the operator's part
  // has to run from a timer during that call. The timer is started before it.
  QTimer operatorTurn;  // once the editor has handed the cell over (or long after)
  int polls = 0;
  QObject::connect(&operatorTurn, &QTimer::timeout, [&] {
    table = dynamic_cast<TblPosM*>(ui::forms().find("TblPosM"));
    // Waits while the window is missing or shows another table than Steel. The wait for Steel ends
    // after 2000 polls, so a wrong table fails the check on shownFirst instead of hanging the
    // test.
    if (!table || (table->tableName() != "Steel" && ++polls < 2000)) return;
    operatorTurn.stop();
    shownFirst = table->tableName();
    table->cboNamePosTblM->setCurrentIndex(table->cboNamePosTblM->findText("Default"));
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit table->cboNamePosTblM->activated(table->cboNamePosTblM->currentIndex());
    table->cmdExitTbl->click();
  });
  operatorTurn.start(1);
  editor.moverecord(1);
  form.sheet.clickButton(2, 3);
  EXPECT_EQ(shownFirst, "Steel") << "the window shows the table the line names";
  EXPECT_FALSE(ui::forms().isLoaded("TblPosM"));
  form.sheet.Col(1);
  form.sheet.Row(3);
  EXPECT_EQ(form.sheet.Text(), "Default");
  EXPECT_EQ(form.sheet.TypeComboBoxList(), "Default\tSteel\t") << "all tables in creation order";
}

}  // namespace
}  // namespace vornmotion::test

// "Tilt Setup" over the panel and the position-table window in tilt display.
#include "StageFixture.h"
#include "vornmotion/frmTiltSetup.h"
#include "vornstage/PositionTables.h"

namespace vornmotion::test {
namespace {

// Drives the tilt dialog through its option, OK, cancel and close controls and checks what reaches
// the shared tilt code, the stored R steps and the table's stored unit. The constructor writes
// unit and rows to the project database before it loads the panel and opens the table, so both
// start from TLT1. Each test then gets the dialog from open() and compares the rows read back from
// the database, not the cells on screen.
class TiltSetup : public MotionPanelTest {
 protected:
  // The "Default" table in TLT1 with R at 3000 and -500 steps.
  TiltSetup() {
    vornstage::PositionTables tables(projectDb());
    tables.setRUnit("Default", "TLT1");
    // Row 1 is the zero row that projectDb() adds with the table; the add below makes row 2.
    tables.setCoordinates("Default", 1, 0, 0, 0, 3000);
    tables.add("Default", 0, 0, 0, -500);
    load();
    openTable();
  }
  std::vector<double> r() {
    std::vector<double> steps;
    for (const vornstage::PositionRow& row : rows()) steps.push_back(row.r);
    return steps;
  }
  std::string headerRMS() { return vornstage::PositionTables(db).rUnit("Default"); }
  frmTiltSetup& open() {
    panel->cmdAngleSetUp->setEnabled(true);  // as the table window does while it is open
    panel->cmdAngleSetUp->click();
    auto* setup = dynamic_cast<frmTiltSetup*>(ui::forms().find("frmTiltSetup"));
    EXPECT_TRUE(setup && setup->isVisible());
    return *setup;
  }
};

TEST_F(TiltSetup, OptionClicksChangeTheCodeAtOnce) {
  frmTiltSetup& setup = open();
  EXPECT_EQ(setup.windowTitle(), "Tilt Setup");
  EXPECT_EQ(setup.parentWidget(), panel);
  EXPECT_TRUE(setup.optSuptLf->isChecked());
  EXPECT_TRUE(setup.optTOFn->isChecked());
  const std::pair<QRadioButton*, const char*> clicks[] = {
      {setup.OptSuptRt, "TLT3"}, {setup.optTOFp, "TLT4"}, {setup.optSuptLf, "TLT2"}, {setup.optTOFn, "TLT1"}};
  // The order matters, as each click changes one of two option pairs and keeps the other: from
  // TLT1, right support gives TLT3, then TOFp gives TLT4, left support TLT2 and TOFn TLT1 again.
  for (const auto& [option, code] : clicks) {
    option->click();
    EXPECT_EQ(vornstage::stageValues().TiltCode, code);
  }
}

TEST_F(TiltSetup, CancelAfterSeveralClicksRestoresTheCode) {
  frmTiltSetup& setup = open();
  setup.OptSuptRt->click();
  setup.optTOFp->click();
  setup.cmbCancel->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT1");
  EXPECT_FALSE(ui::forms().isLoaded("frmTiltSetup"));
  EXPECT_EQ(r(), (std::vector<double>{3000, -500}));
}

TEST_F(TiltSetup, TheCloseBoxActsAsCancel) {
  frmTiltSetup& setup = open();
  setup.OptSuptRt->click();
  setup.close();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT1");
  EXPECT_EQ(r(), (std::vector<double>{3000, -500}));
}

TEST_F(TiltSetup, OkRemapsTheTableKeepingEveryAngle) {
  frmTiltSetup& setup = open();
  setup.optTOFp->click();
  setup.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT2");
  EXPECT_EQ(headerRMS(), "TLT2");
  // Worked through: -(6000 + 3000) = -9000 and -(6000 - 500) = -5500.
  EXPECT_EQ(r(), (std::vector<double>{-9000, -5500})) << "-(d + v) with d = 6000 at 36000 steps";
  EXPECT_EQ(label(panel->lblRPos), "R:35") << "R shown under the new code";

  frmTiltSetup& again = open();
  again.OptSuptRt->click();
  again.optTOFn->click();
  again.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT3");
  // TLT3 holds the negated TLT1 steps, so from TLT2 each value gains 6000: -9000 becomes -3000 and
  // -5500 becomes 500.
  EXPECT_EQ(r(), (std::vector<double>{-3000, 500})) << "the angles of TLT1 under TLT3";
}

TEST_F(TiltSetup, OkOutsideTiltDisplayChangesOnlyTheCode) {
  script.expectMsgBox(
      "The Position Table will be converted to the new Measurement System.\r\nSelect [OK] if you want to change to "
      "the new measurement systems.\r\nSelect [Cancel] to keep old Measurement system.",
      ui::vbOK);
  choose(panel->cboRUnits, "raw");
  // Read after the switch to raw, so the last check compares with the converted rows and not with
  // the 3000 and -500 of the set-up.
  const std::vector<double> raw = r();
  frmTiltSetup& setup = open();
  setup.OptSuptRt->click();
  setup.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT3");
  EXPECT_EQ(headerRMS(), "RAW");
  EXPECT_EQ(r(), raw);
}

TEST_F(TiltSetup, ARowWithoutANumberLeavesTheTableAsItWas) {
  // Column 6 holds R. Col and Row pick the cell that Text then writes.
  table->vaPosTab.Col(6);
  table->vaPosTab.Row(2);
  table->vaPosTab.Text("abc");
  frmTiltSetup& setup = open();
  setup.optTOFp->click();
  script.expectMsgBox(
      "Row 2 of the position table has no number in R.  The table keeps its tilt code and its R values.", ui::vbOK);
  setup.cmbOK->click();
  // The database still has -500 for row 2 while the cell shows "abc", and row 1 is not remapped
  // either, so one bad row stops the whole conversion.
  EXPECT_EQ(r(), (std::vector<double>{3000, -500}));
  EXPECT_EQ(table->vaPosTab.textAt(6, 2), "abc");
  EXPECT_EQ(headerRMS(), "TLT1");
}

}  // namespace
}  // namespace vornmotion::test

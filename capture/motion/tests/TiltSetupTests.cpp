// "Tilt Setup" over the panel and a stand-in position table in tilt display.
#include "StageFixture.h"
#include "vornmotion/frmTiltSetup.h"

namespace vornmotion::test {
namespace {

class TiltSetup : public MotionPanelTest {
 protected:
  TiltSetup() {
    load();
    panel->InputMsr("TILT");
    table = &openTable();
    table->r = {"3000", "-500"};
  }
  frmTiltSetup& open() {
    panel->cmdAngleSetUp->setEnabled(true);  // as the table window does while it is open
    panel->cmdAngleSetUp->click();
    auto* setup = dynamic_cast<frmTiltSetup*>(ui::forms().find("frmTiltSetup"));
    EXPECT_TRUE(setup && setup->isVisible());
    return *setup;
  }

  testing::StandInPositionTable* table = nullptr;
};

TEST_F(TiltSetup, OptionClicksChangeTheCodeAtOnce) {
  frmTiltSetup& setup = open();
  EXPECT_EQ(setup.windowTitle(), "Tilt Setup");
  EXPECT_EQ(setup.parentWidget(), panel);
  EXPECT_TRUE(setup.optSuptLf->isChecked());
  EXPECT_TRUE(setup.optTOFn->isChecked());
  const std::pair<QRadioButton*, const char*> clicks[] = {
      {setup.OptSuptRt, "TLT3"}, {setup.optTOFp, "TLT4"}, {setup.optSuptLf, "TLT2"}, {setup.optTOFn, "TLT1"}};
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
  EXPECT_EQ(table->r, (std::vector<std::string>{"3000", "-500"}));
}

TEST_F(TiltSetup, TheCloseBoxActsAsCancel) {
  frmTiltSetup& setup = open();
  setup.OptSuptRt->click();
  setup.close();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT1");
  EXPECT_EQ(table->r, (std::vector<std::string>{"3000", "-500"}));
}

TEST_F(TiltSetup, OkRemapsTheTableKeepingEveryAngle) {
  frmTiltSetup& setup = open();
  setup.optTOFp->click();
  setup.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT2");
  EXPECT_EQ(table->headerRMS, "TLT2");
  EXPECT_EQ(table->r, (std::vector<std::string>{"-9000", "-5500"})) << "-(d + v) with d = 6000 at 36000 steps";
  EXPECT_EQ(label(panel->lblRPos), "R:35") << "R shown under the new code";

  frmTiltSetup& again = open();
  again.OptSuptRt->click();
  again.optTOFn->click();
  again.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT3");
  EXPECT_EQ(table->r, (std::vector<std::string>{"-3000", "500"})) << "the angles of TLT1 under TLT3";
}

TEST_F(TiltSetup, OkOutsideTiltDisplayChangesOnlyTheCode) {
  panel->InputMsr("DEG");
  frmTiltSetup& setup = open();
  setup.OptSuptRt->click();
  setup.cmbOK->click();
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT3");
  EXPECT_EQ(table->headerRMS, "");
  EXPECT_EQ(table->r, (std::vector<std::string>{"3000", "-500"}));
}

TEST_F(TiltSetup, ARowWithoutANumberLeavesTheTableAsItWas) {
  table->r = {"3000", "abc"};
  frmTiltSetup& setup = open();
  setup.optTOFp->click();
  script.expectMsgBox(
      "Row 2 of the position table has no number in R.  The table keeps its tilt code and its R values.", ui::vbOK);
  setup.cmbOK->click();
  EXPECT_EQ(table->r, (std::vector<std::string>{"3000", "abc"}));
  EXPECT_EQ(table->headerRMS, "");
}

}  // namespace
}  // namespace vornmotion::test

// The motion panel as an operator uses it, on the motor control server over the simulated 6K4.
#include <algorithm>
#include <cmath>

#include "StageFixture.h"
#include "uitesting/FormCheck.h"
#include "motion/Wire.h"
#include "registry/Key.h"
#include "testing/PeerProcess.h"
#include "vb/Conversions.h"
#include "vornmotion/ControlColours.h"
#include "vorndialogs/MotionConfiguration.h"
#include "vorndialogs/frmMotorLimit.h"
#include "vorndialogs/frmWaitRes.h"
#include "vornmotion/MotionConfiguration.h"

namespace vornmotion::test {
namespace {

// The X scale of the simulated stage: 25000 steps to 2.54 mm, about 9842.52 a mm, so one inch is
// 250000 steps.
constexpr double kStepsPerMm = 25000 / 2.54;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Writes down the boxes it is asked to show and answers OK.
class BoxCounter final : public ui::DialogService {
 public:
  // Kept in call order, so a test can check how many boxes came up and what the first one said.
  std::vector<std::string> prompts;
  ui::MsgBoxResult msgBox(const std::string& prompt, int, const std::string&) override {
    prompts.push_back(prompt);
    return ui::vbOK;
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void beep() override {}
  void showModal(ui::ModalDialog& dialog) override { dialog.hide(); }
  std::optional<std::string> openFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<long> chooseColour(long) override { return std::nullopt; }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice&) override { return std::nullopt; }
  std::optional<ui::PrintTarget> setUpPrinter() override { return std::nullopt; }
};

class MotionPanel : public MotionPanelTest {
 protected:
  // Ready for the next move: Goto enabled, motors button green and no wait notice. After a panic
  // Goto is enabled too, but the button is red, so the panel does not count as idle.
  bool idle() const {
    return panel->cmdGotoPos->isEnabled() && backColour(*panel->cmdEnableMotors) == kGreen &&
           !ui::forms().isLoaded("frmWaitRes");
  }
};

TEST_F(MotionPanel, LoadShowsTheInstalledAxesWithDrivesAndJoystickOn) {
  load();
  ASSERT_TRUE(ui::forms().isLoaded("frmMotion"));
  EXPECT_EQ(panel->windowTitle(), "MOTION Controles");
  // The design's width, wider where the machine's font needs it for the captions.
  EXPECT_GE(panel->width(), 5010);
  // Upper bound 7515, half as wide again as the design, so a font cannot stretch the panel without
  // notice.
  EXPECT_LT(panel->width(), 5010 * 3 / 2);
  for (const std::string& cut : ui::testing::cutTexts(*panel)) ADD_FAILURE() << cut;
  EXPECT_EQ(label(panel->lblXPos), "X:0");
  EXPECT_EQ(label(panel->lblRPos), "R:0");
  EXPECT_EQ(label(panel->lblZPos), "") << "Z is not installed";
  EXPECT_FALSE(panel->txtZPos->isEnabled());
  EXPECT_EQ(backColour(*panel->lblZPos), vb::vbInactiveTitleBar);
  EXPECT_EQ(backColour(*panel->lblXPos), kLabelBack);
  EXPECT_EQ(panel->txtXPos->maxLength(), 6);
  EXPECT_EQ(panel->motorsTag(), "On");
  EXPECT_EQ(panel->findChild<QWidget*>("cmdEnableMotors")->property("Tag").toString(), "On")
      << "the button's own tag, as the main window reads it";
  EXPECT_EQ(backColour(*panel->cmdEnableMotors), kGreen);
  EXPECT_EQ(backColour(*panel->cmdEnableJoystick), kGreen);
  EXPECT_EQ(panel->joystickFnTag(), "False");
  EXPECT_EQ(panel->findChild<QWidget*>("cmdJoystickFn")->property("Tag").toString(), "False");
  EXPECT_EQ(panel->cboXYZUnits->currentText(), "mm");
  EXPECT_EQ(panel->cboRUnits->currentText(), "deg");
  EXPECT_TRUE(window.MotionInstalled());
  // A load that fails leaves 25000 here, as the HPIB test shows, so 36000 proves the controller
  // was asked.
  EXPECT_EQ(window.RAxisResolution(), 36000) << "the R resolution the controller reports";
  EXPECT_EQ(vornstage::stageValues().TiltCode, "TLT1");
  EXPECT_TRUE(panel->Timer2.enabled());
  EXPECT_EQ(panel->Timer2.interval(), 500u);
  // Angle setup waits for an open position table.
  EXPECT_FALSE(panel->cmdAngleSetUp->isEnabled());
}

TEST_F(MotionPanel, PositionsAreRefreshedEveryHalfSecondWhileTheStageMoves) {
  load();
  // The move goes to the motor server directly, past the panel, so what the label shows comes from
  // the panel's own refresh and not from a command it gave.
  vorncore::GetMotorControl()->MoveX(10.0, nullptr);
  settle(1000);
  // The position in mid-move depends on timing, so the label is checked against the value the
  // refresh stored and not against a fixed number.
  const double shown = vornstage::stageValues().CurrentXPos;
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 10) << "a refresh during the move";
  EXPECT_EQ(label(panel->lblXPos), "X:" + vb::CStr(shown));
  settle(4000);
  EXPECT_EQ(label(panel->lblXPos), "X:10");
}

TEST_F(MotionPanel, GotoComparesWithTheShownDecimals) {
  load();
  gotoTyped("10", "", "");
  EXPECT_FALSE(panel->cmdGotoPos->isEnabled()) << "busy while X moves";
  EXPECT_EQ(backColour(*panel->cmdEnableMotors), kYellow);
  auto* wait = dynamic_cast<vorndialogs::frmWaitRes*>(ui::forms().find("frmWaitRes"));
  ASSERT_TRUE(wait) << "the program's wait notice";
  EXPECT_EQ(wait->windowTitle(), "Waiting...");
  EXPECT_TRUE(wait->isVisible());
  settle(5000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(label(panel->lblXPos), "X:10");
  EXPECT_EQ(panel->txtXPos->text(), "") << "the box is emptied by the refresh";

  // The answer is queued first, because the box comes up inside gotoTyped(). 10.004 rounds to
  // 10.00, the position shown, so no axis has to move.
  script.expectMsgBox("NO", ui::vbOK);
  gotoTyped("10.004", "", "");
  EXPECT_TRUE(idle()) << "nothing moves at 2 decimals";
  EXPECT_EQ(script.pending(), 0u);

  gotoTyped("10.006", "", "");
  settle(3000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(label(panel->lblXPos), "X:10.01");
  // The target itself is not rounded: 10.006 mm is 98484 steps, while 10.01 mm would be 98524. One
  // step of tolerance covers the conversion.
  EXPECT_NEAR(sim.position(0), std::lround(10.006 * kStepsPerMm), 1);
}

TEST_F(MotionPanel, GotoWithEveryBoxEmptyGetsThePositions) {
  load();
  gotoTyped("5", "", "30");
  settle(3000);
  // False texts are planted in the labels, so X:5 and R:30 can come back only by reading the
  // motors again.
  panel->lblXPos->setText("X:7");
  panel->lblRPos->setText("R:1");
  gotoTyped("", "", "");
  EXPECT_EQ(label(panel->lblXPos), "X:5");
  EXPECT_EQ(label(panel->lblRPos), "R:30");
  EXPECT_TRUE(idle());
}

TEST_F(MotionPanel, RefusalsOfGotoPosition) {
  load();
  // GotoPosition returns once the move is started, so the second call finds X still on its way to
  // 4.
  EXPECT_EQ(panel->GotoPosition("4", "", "", "", false, 0), "OK");
  EXPECT_EQ(panel->GotoPosition("3", "", "", "", false, 0), "Motors have not compleated previous motion.");
  settle(3000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->GotoPosition("x4", "", "", "", false, 0),
            "An Error has occured in moton control.  Position change is aborted.");
  EXPECT_TRUE(idle()) << "an error before any move leaves the panel idle";
  // The axes are handled in turn: X to 6 is already started when Y's text cannot be read as a
  // number, so the panel stays busy until X arrives.
  EXPECT_EQ(panel->GotoPosition("6", "y", "", "", false, 0),
            "An Error has occured in moton control.  Position change is aborted.");
  EXPECT_FALSE(idle()) << "X started before Y's target failed";
  settle(3000);
  EXPECT_TRUE(idle()) << "the end of X's move frees the panel";
  EXPECT_EQ(label(panel->lblXPos), "X:6");
  // The button is a switch: the drives are on here, so this click turns them off.
  panel->cmdEnableMotors->click();
  EXPECT_EQ(panel->GotoPosition("3", "", "", "", false, 0), "Motors are SHUT DOWN, Click the MOTOR enable button");
  script.expectMsgBox("Please turn motors on before trying to enable or disable joystick.", ui::vbOK);
  panel->cmdEnableJoystick->click();
}

TEST_F(MotionPanel, AnAxisThatDoesNotAnswerIsSkippedWithItsMessage) {
  load();
  auto motors = vorncore::GetMotorControl();
  // Makes Y report itself unavailable while the panel still counts it as installed.
  ASSERT_EQ(motors->put_MotorYAvailable(VARIANT_FALSE), S_OK);
  script.expectMsgBox("Y axis Indexer not responding. Consider uninstalling the Y axis.", ui::vbOK);
  EXPECT_EQ(panel->GotoPosition("3", "2", "", "", false, 0), "OK") << "X moves all the same";
  EXPECT_EQ(script.pending(), 0u);
  // Y has to be back before time runs on: a Timer2 refresh without it would show its own box and
  // stop the refresh.
  ASSERT_EQ(motors->ReInitMotor(IDMotorY), S_OK);
  settle(3000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(label(panel->lblXPos), "X:3");
  EXPECT_EQ(label(panel->lblYPos), "Y:0");
}

TEST_F(MotionPanel, HomeIsSetAndGoneTo) {
  load();
  gotoTyped("3", "2", "90");
  settle(4000);
  EXPECT_EQ(label(panel->lblRPos), "R:90");
  // R has a home button of its own, so it is sent home separately below.
  panel->cmdGotoHomeXYZ->click();
  EXPECT_FALSE(idle());
  settle(3000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(label(panel->lblXPos), "X:0");
  EXPECT_EQ(label(panel->lblYPos), "Y:0");
  EXPECT_EQ(sim.position(0), 0);

  panel->cmdGotoHomeR->click();
  settle(3000);
  EXPECT_TRUE(idle());
  EXPECT_EQ(label(panel->lblRPos), "R:0");
  panel->cmdGotoHomeR->click();
  EXPECT_TRUE(idle()) << "R already at home: nothing moves";

  gotoTyped("2", "", "");
  settle(3000);
  // The stage stands at X 2 here, so a reading of 0 right after the click, without a settle, comes
  // from a new zero and not from a move.
  panel->cmdSetHomeXYZ->click();
  EXPECT_EQ(label(panel->lblXPos), "X:0");
  // Starts at 1, so a get_X that wrote nothing could not pass for 0.
  double x = 1;
  vorncore::GetMotorControl()->get_X(&x);
  EXPECT_DOUBLE_EQ(x, 0) << "the present position became X's zero";
}

TEST_F(MotionPanel, ContinuousRotationRunsUntilStop) {
  load();
  panel->cmdRCont->click();
  EXPECT_EQ(backColour(*panel->cmdEnableMotors), kYellow);
  EXPECT_FALSE(panel->cmdGotoPos->isEnabled());
  EXPECT_TRUE(panel->cmdRStop->isEnabled());
  settle(1000);
  // Index 3 of the simulator is R, 0 is X.
  EXPECT_NE(sim.speed(3), 0);
  // The result is checked right after whilePassing, with no further settle: Stop has to bring R to
  // rest and free the panel in this span.
  whilePassing(2000, [&] { panel->cmdRStop->click(); });
  EXPECT_EQ(sim.speed(3), 0);
  EXPECT_TRUE(idle());
}

TEST_F(MotionPanel, ALimitHitShowsTheDialogUntilTheLimitClears) {
  load();
  // The upper limit is 5000 steps, about 0.5 mm, so the move to 1 mm (9843 steps) must run into
  // it.
  sim.setTravelLimits(0, -2000000000, 5000);
  gotoTyped("1", "", "");
  settle(2000);
  ASSERT_TRUE(ui::forms().isLoaded("frmMotorLimit"));
  auto* limit = dynamic_cast<vorndialogs::frmMotorLimit*>(ui::forms().find("frmMotorLimit"));
  ASSERT_TRUE(limit);
  EXPECT_TRUE(limit->isVisible());
  EXPECT_EQ(limit->windowTitle(), "Motor Limit Hit!");
  EXPECT_FALSE(limit->cmdCont->isVisible()) << "no button: the watch closes it";
  EXPECT_EQ(limit->parentWidget(), panel) << "owned by the panel";
  EXPECT_EQ(limit->Label1->text().toStdString(),
            "The 'X' motor has reached a limit.  Please us the Joystick to clear the limit condition.The dialoge will "
            "automatically clear when the limit is cleared.");
  // Timer1 is the watch over the limit flags; it runs as long as the dialog is up.
  EXPECT_TRUE(panel->Timer1.enabled());
  EXPECT_FALSE(ui::forms().isLoaded("frmWaitRes"));
  settle(2000);
  EXPECT_TRUE(ui::forms().isLoaded("frmMotorLimit")) << "the limit is still set";

  sim.setTravelLimits(0, -2000000000, 2000000000);
  vorncore::GetMotorControl()->MoveX(0.0, nullptr);  // the joystick's part: drive away from the limit
  settle(600);
  EXPECT_FALSE(ui::forms().isLoaded("frmMotorLimit")) << "closed by the watch after the flags cleared";
  EXPECT_FALSE(panel->Timer1.enabled());
  EXPECT_TRUE(idle());
}

TEST_F(MotionPanel, PanicStopsEveryAxisAndSwitchesTheDrivesOff) {
  load();
  gotoTyped("10", "", "90");
  settle(300);
  whilePassing(500, [&] { panel->cmdMotionPanic->click(); });
  EXPECT_EQ(sim.speed(0), 0);
  EXPECT_TRUE(sim.axisStatus(0) & motion::kShutdown) << "the drives are off";
  EXPECT_EQ(backColour(*panel->cmdEnableMotors), kRed);
  EXPECT_EQ(panel->motorsTag(), "Off");
  EXPECT_EQ(panel->cmdEnableMotors->property("Tag").toString(), "Off");
  EXPECT_EQ(backColour(*panel->cmdEnableJoystick), kRed);
  EXPECT_FALSE(window.MotionInstalled());
  // idle() would be false here, since the motors button is red, so the signs are checked one by
  // one.
  EXPECT_TRUE(panel->cmdGotoPos->isEnabled());
  EXPECT_FALSE(ui::forms().isLoaded("frmWaitRes"));
  EXPECT_FALSE(panel->Timer2.enabled());

  whilePassing(200, [&] { panel->cmdEnableMotors->click(); });
  EXPECT_FALSE(sim.axisStatus(0) & motion::kShutdown) << "the Motors switch turns them on again";
  EXPECT_EQ(panel->motorsTag(), "On");
  std::string answer;
  // The move proves more than the colours do: idle() comes back only when the end of X's move
  // reaches the panel.
  whilePassing(300, [&] { answer = panel->GotoPosition("1", "", "", "", false, 0); });
  EXPECT_EQ(answer, "OK");
  settle(2000);
  EXPECT_TRUE(idle()) << "motor events reach the panel again";
}

TEST_F(MotionPanel, ClosingIsRefusedWhileThePositionTableIsOpen) {
  load();
  // With a recipe in its one row the table closes without asking for missing recipes.
  vornstage::PositionTables(projectDb()).setRecipe("Default", 1, "Steel:Depth");
  openTable();
  script.expectMsgBox("Please close the Position Table Form before closing the Motion Control Panel.", ui::vbOK);
  EXPECT_FALSE(ui::forms().unload("frmMotion"));
  ASSERT_TRUE(ui::forms().unload("TblPosM"));
  EXPECT_TRUE(ui::forms().unload("frmMotion"));
  EXPECT_TRUE(contains(window.calls(), "setToolChecked mnuMotionPnl false"));
}

TEST_F(MotionPanel, UnitsChangeTheDisplayAndAskToConvertTheOpenTable) {
  load();
  // 25.4 mm shows as 1 inch and as 250000 steps, so the three units are easy to tell apart.
  gotoTyped("25.4", "", "");
  settle(7000);
  EXPECT_EQ(label(panel->lblXPos), "X:25.4");
  choose(panel->cboXYZUnits, "inch");
  EXPECT_EQ(label(panel->lblXPos), "X:1");
  choose(panel->cboXYZUnits, "raw");
  EXPECT_EQ(label(panel->lblXPos), "X:250000");
  choose(panel->cboXYZUnits, "mm");

  // With a table open a change of unit also rewrites the table, so the panel asks first.
  openTable();
  const std::string question =
      "The Position Table will be converted to the new Measurement System.\r\nSelect [OK] if you want to change to "
      "the new measurement systems.\r\nSelect [Cancel] to keep old Measurement system.";
  script.expectMsgBox(question, ui::vbCancel);
  choose(panel->cboXYZUnits, "raw");
  EXPECT_EQ(panel->cboXYZUnits->currentText(), "mm") << "the list is put back";
  EXPECT_EQ(label(panel->lblXPos), "X:25.4");
  EXPECT_EQ(vornstage::PositionTables(db).xyzUnit("Default"), "MM");
  script.expectMsgBox(question, ui::vbOK);
  choose(panel->cboXYZUnits, "raw");
  EXPECT_EQ(vornstage::PositionTables(db).xyzUnit("Default"), "RAW") << "the table converted";
  EXPECT_EQ(label(panel->lblXPos), "X:250000");

  panel->InputMsr("RAW");
  EXPECT_EQ(panel->cboRUnits->currentText(), "raw");
  EXPECT_EQ(vornstage::PositionTables(db).rUnit("Default"), "DEG") << "the program's choice asks and converts nothing";

  // With the drives off the list takes the new text but the unit does not: display and table stay
  // in raw.
  panel->cmdEnableMotors->click();
  script.expectMsgBox("Motor Enable must be on to down load Measurement System to Controller", ui::vbOK);
  choose(panel->cboXYZUnits, "inch");
  EXPECT_EQ(panel->cboXYZUnits->currentText(), "inch");
  EXPECT_EQ(label(panel->lblXPos), "X:250000") << "the unit in force stays";
  EXPECT_EQ(vornstage::PositionTables(db).xyzUnit("Default"), "RAW");
}

TEST_F(MotionPanel, TiltDisplayShowsAnglesAndMovesInSteps) {
  load();
  choose(panel->cboRUnits, "tilt");
  EXPECT_EQ(label(panel->lblRPos), "R:55") << "motor position 0 is 55 degrees to the normal";
  // 65 - 55 = 10 degrees of tilt, which at 300 steps a degree makes 3000 steps.
  gotoTyped("", "", "65");
  settle(3000);
  EXPECT_EQ(sim.position(3), 3000) << "65 degrees under TLT1 at 300 steps a degree";
  EXPECT_EQ(label(panel->lblRPos), "R:65");
  EXPECT_DOUBLE_EQ(vornstage::stageValues().CurrentRPos, 65);

  // Written to the database before the window opens, because opening takes the units stored with
  // the table and switches the panel to them.
  vornstage::PositionTables tables(projectDb());
  tables.setRUnit("Default", "TLT1");
  tables.setCoordinates("Default", 1, 0, 0, 0, 3000);
  tables.add("Default", 0, 0, 0, 0);
  tables.add("Default", 0, 0, 0, 3300);
  openTable();
  EXPECT_EQ(panel->cboRUnits->currentText(), "tilt") << "the table's units";
  // Column 6 holds R in steps. 3000 equals the present motor position, so nothing moves; read as
  // degrees it would be a different place.
  EXPECT_EQ(panel->GotoPosition("", "", "", table->vaPosTab.textAt(6, 1), true, 1), "NO")
      << "the table's steps compared in steps";
  // 3300 steps are 11 degrees, so row 3 reads 55 + 11 = 66.
  EXPECT_EQ(panel->GotoPosition("", "", "", table->vaPosTab.textAt(6, 3), true, 3), "OK");
  settle(3000);
  EXPECT_EQ(label(panel->lblRPos), "R:66");
  EXPECT_EQ(activeRow(), 3) << "the end of the move made the row active";
  EXPECT_FALSE(table->tableBusy());
}

TEST_F(MotionPanel, JoystickButtonsFromAnotherProcessCaptureAndSetHome) {
  // Set before load(), which asks the main window for the installed axes.
  window.answers["AxisYInstalled"] = com::Variant(false);
  load();
  gotoTyped("2", "", "45");
  settle(4000);
  openTable();
  ::testing::PeerProcess joystick("MotorControlLinkPeer", {});
  // Presses a button from the other process and gives the panel 500 to notice it, less than the
  // move to 8 needs.
  const auto press = [&](int button) {
    EXPECT_EQ(joystick.ask("write-button " + std::to_string(button) + " 1"), "0");
    settle(500);
  };
  press(1);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ((std::vector<double>{rows()[0].x, rows()[0].y, rows()[0].z, rows()[0].r}),
            (std::vector<double>{2, 0, 0, 45}))
      << "Y and Z not installed: 0";

  // Started and not waited for, so the press falls into the move.
  gotoTyped("8", "", "");
  press(1);
  EXPECT_DOUBLE_EQ(rows()[0].x, 2) << "button 1 is ignored while a move is pending";
  settle(3000);
  EXPECT_DOUBLE_EQ(rows()[0].x, 2) << "and not kept for later";

  // Switches the joystick to home mode, in which button 2 sets the zero; in step mode it steps
  // back a row.
  panel->cmdJoystickFn->click();
  EXPECT_EQ(panel->joystickFnTag(), "True");
  EXPECT_EQ(label(panel->lblJoystkMode), "  Joystk home enabled");
  EXPECT_EQ(table->lblStepMode().text().toStdString(), "Joystk step disabled");
  EXPECT_EQ(backColour(table->lblStepMode()), kRed);
  press(2);
  EXPECT_EQ(label(panel->lblXPos), "X:0") << "button 2 sets home in home mode";
  EXPECT_EQ(rows().size(), 1u) << "and steps nothing";
}

TEST_F(MotionPanel, ConfigureMotorsWritesTheConfiguration) {
  load();
  // The handler runs while the dialog is up. Z becomes installed in there, so AxisZ can read 1
  // only if the axes are asked for again after the dialog has been shown.
  script.expectForm("frmSetUpMotors", [&](ui::ModalDialog& dialog) {
    window.answers["AxisZInstalled"] = com::Variant(true);
    dialog.hide();
  });
  panel->cmdConf->click();
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, vorndialogs::kConfigurationKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->readString("InterfaceType"), "6K4");
  EXPECT_EQ(key->readString("AxisX"), "1");
  EXPECT_EQ(key->readString("AxisY"), "1");
  EXPECT_EQ(key->readString("AxisZ"), "1");
  EXPECT_EQ(key->readString("AxisR"), "1");
}

TEST_F(MotionPanel, AFailedRefreshIsReportedOnceAndStopsTheRefresh) {
  load();
  auto motors = vorncore::GetMotorControl();
  ASSERT_EQ(motors->put_MotorYAvailable(VARIANT_FALSE), S_OK);
  // The scripted dialogs expect a known number of boxes; here the number is what is tested.
  BoxCounter boxes;
  // Returns the service in use until now, which must be put back before `boxes` goes out of scope.
  ui::DialogService* scripted = ui::setDialogs(&boxes);
  // Four Timer2 intervals of 500: a refresh that went on failing would give several boxes.
  settle(2000);
  ui::setDialogs(scripted);
  EXPECT_EQ(boxes.prompts.size(), 1u);
  EXPECT_EQ(boxes.prompts.at(0).rfind("GetMotorPosition: Motor 1 not available", 0), 0u) << boxes.prompts.at(0);
  EXPECT_FALSE(panel->Timer2.enabled());
  ASSERT_EQ(motors->ReInitMotor(IDMotorY), S_OK);
}

TEST_F(MotionPanel, HpibEndsTheLoadOnItsFailurePathSayingWhy) {
  window.answers["MotionInterfaceType"] = com::Variant("HPIB");
  script.expectMsgBox(
      "One of the indexers has failed to communicate.  All indexers have been reintialized.  Please try to open the "
      "Motion Control Panel again.\r\nMotion over HPIB is not supported: the stage is driven only through the 6K4 "
      "controller.",
      ui::vbOK);
  load();
  EXPECT_FALSE(ui::forms().isLoaded("frmMotion"));
  // Not the 36000 of a load that reached the controller.
  EXPECT_DOUBLE_EQ(window.RAxisResolution(), 25000);
}

}  // namespace
}  // namespace vornmotion::test

// The main window offscreen on the virtual clock, with a scripted joystick and the in-process
// simulated controller: what it shows, its menu commands and how it closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <optional>

#include "motorlink/JoystickContention.h"
#include "uitesting/UiTest.h"
#include "helmrigwindow/CloseQueryDlg.h"
#include "helmrigwindow/JoystickForm.h"
#include "helmrigwindow/SetupDlgForm.h"
#include "helmrigtesting/SimulatedStage.h"
#include "registry/Key.h"
#include "testing/PeerProcess.h"
#include "testing/TempMachineRoot.h"

namespace {

using helmrig::JoystickForm;

// Renders the widget and reads its middle pixel. For a 20 x 20 lamp that is (10, 10), well inside
// the outline, so it shows the brush colour.
QColor centreColour(QWidget* widget) {
  const QImage picture = widget->grab().toImage();
  return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// The window, with a loop error to inject.
class Form final : public JoystickForm {
 public:
  using JoystickForm::JoystickForm;
  void setAxisBar(int axis, LONG position) override {
    // Throws out of the setter that TJoystick calls to move a bar, so the error arises in the
    // middle of a pass. An empty `failure` gives the normal bar.
    if (!failure.empty()) throw std::runtime_error(failure);
    JoystickForm::setAxisBar(axis, position);
  }
  std::string failure;
};

class JoystickFormTest : public ui::testing::UiTest {
 protected:
  JoystickFormTest() {
    clock.advance(1000);
    // Built here and not as a plain member, so that the clock has been advanced first and a test
    // can destroy the window early to see what that does.
    form.emplace(backend);
  }
  // Does nothing if the test has already destroyed the window.
  ~JoystickFormTest() override { form.reset(); }

  // Runs the create handler and a first pass, which acquires the joystick.
  void start() {
    form->start();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(form->joystick().loopRunning());
    advanceWhileRunning(10);
  }

  std::vector<std::string> velocityCommands() { return stage.velocityCommands(); }

  // Members are destroyed in reverse order, so the machine root declared first outlasts the stage.
  testing::TempMachineRoot root;
  helmrig::testing::SimulatedStage stage;
  // This and `sim` refer into `stage`, which must therefore be declared before them.
  joystick::ScriptedBackend& backend = stage.backend;
  std::shared_ptr<motion::Sim6K4>& sim = stage.sim;
  std::optional<Form> form;
};

TEST_F(JoystickFormTest, ShowsTheReadersNamesAndRangesAfterCreate) {
  EXPECT_EQ(form->windowTitle(), "Joystick");
  // The constructor shows nothing; only start() brings up the window, and the title stays
  // "Joystick" until the create handler has read the device's name.
  EXPECT_FALSE(form->isVisible());
  start();
  // The offscreen desktop has no notification area: the window shows at once.
  EXPECT_FALSE(form->hasTray());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "CH Test Stick");
  for (const char* name : {"ProgressBar1", "ProgressBar2", "ProgressBar3", "ProgressBar4"}) {
    auto* bar = form->findChild<QProgressBar*>(name);
    ASSERT_NE(bar, nullptr) << name;
    EXPECT_EQ(bar->minimum(), 0) << name;
    EXPECT_EQ(bar->maximum(), 65536) << name;
  }
  // A second reader on the same backend supplies the expected names, so the test does not have to
  // spell them out.
  TCHJoystick reader(backend);
  const char* axisLabels[] = {"Label1", "Label2", "Label3", "LabelAxis4"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form->findChild<QLabel*>(axisLabels[i])->text().toStdString(), reader.GetAxisName(i));
    // The button labels' object names start at Label4, hence i + 4.
    auto* button = form->findChild<QLabel*>(QString("Label%1").arg(i + 4));
    EXPECT_EQ(button->text().toStdString(), reader.GetButtonName(i));
  }
  EXPECT_EQ(form->findChild<QCheckBox*>("CheckBox1")->text(), "Show Motor Velocities");
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_EQ(form->findChild<QLabel*>("Label8")->text(), "Busy status");
  EXPECT_TRUE(form->findChild<QRadioButton*>("RadioButton1")->isChecked());
  EXPECT_EQ(form->findChild<QPushButton*>("BitBtn1")->text(), "Setup...");
}

TEST_F(JoystickFormTest, ADeflectionMovesTheBarAndTheSimulatorsXAxis) {
  start();
  // Full deflection: the raw 32767 appears as 65536, the top of the bar's range.
  backend.setAxis("ch", 0, 32767);
  advanceWhileRunning(300);
  EXPECT_EQ(form->ProgressBar[0]->value(), 65536);
  const auto commands = velocityCommands();
  ASSERT_FALSE(commands.empty());
  // The window starts in Slow mode, so full deflection asks for that mode's maximum velocity, 2.73
  // by default.
  EXPECT_EQ(commands.back(), "!1MC1:!1MA1:!1V2.730000:!1A100.000000:!1D1:!1GO");
  // The first wait proves the command was sent; this one gives the simulated motor time to pick up
  // speed.
  advanceWhileRunning(300);
  EXPECT_GT(sim->speed(0), 0);
}

TEST_F(JoystickFormTest, ButtonLampsAreRedWhilePressed) {
  start();
  auto* lamp = form->findChild<helmrig::Shape*>("Shape1");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(centreColour(lamp), QColor(Qt::green));
  backend.setButton("ch", 0, true);
  // Two passes of the 10 ms loop, enough for the new button state to be read and shown.
  advanceWhileRunning(20);
  EXPECT_EQ(centreColour(lamp), QColor(Qt::red));
  // The neighbouring lamp must not change, which shows that the index reaches the right lamp.
  EXPECT_EQ(centreColour(form->ButtonLamp[1]), QColor(Qt::green));
  backend.setButton("ch", 0, false);
  advanceWhileRunning(20);
  EXPECT_EQ(centreColour(lamp), QColor(Qt::green));
}

TEST_F(JoystickFormTest, APeersPositionMoveAndADisabledJoystickShowInTheLampMenuAndIcon) {
  start();
  advanceWhileRunning(20);
  EXPECT_EQ(centreColour(form->JyIndicator), QColor(Qt::green));
  EXPECT_EQ(form->tray().imageIndex(), JoystickMayDrive);
  EXPECT_EQ(form->CmdToggleJoystickEnabled->text(), "Disable Joystick");
  // A separate process, so the claim and the disabling reach the window from outside and are
  // noticed only by its own loop.
  testing::PeerProcess peer("MotorControlLinkPeer", {});
  ASSERT_EQ(peer.ask("claim"), "1");
  advanceWhileRunning(20);
  // While the peer holds its claim the joystick may not drive: the lamp turns yellow and the icon
  // changes to the blocked image.
  EXPECT_EQ(centreColour(form->JyIndicator), QColor(Qt::yellow));
  EXPECT_EQ(form->tray().imageIndex(), JoystickBlocked);
  peer.ask("release");
  // The peer has released its claim first, so what follows is the effect of disabling alone.
  ASSERT_EQ(peer.ask("disable"), "ok");
  advanceWhileRunning(20);
  EXPECT_EQ(form->CmdToggleJoystickEnabled->text(), "Enable Joystick");
  EXPECT_EQ(form->tray().imageIndex(), JoystickDisabled);
  // The same command enables again, since the joystick is disabled at this point; caption and icon
  // follow after the next passes.
  form->CmdToggleJoystickEnabled->trigger();
  advanceWhileRunning(20);
  EXPECT_EQ(form->CmdToggleJoystickEnabled->text(), "Disable Joystick");
  EXPECT_EQ(form->tray().imageIndex(), JoystickMayDrive);
}

TEST_F(JoystickFormTest, RadioButtonsAndMenuItemsFollowTheMode) {
  start();
  // Clicked near the left edge, on the round indicator: the widget may be wider than its caption,
  // and a click on the empty part does not select it.
  QTest::mouseClick(form->RadioButton[MapFast], Qt::LeftButton, {},
                    QPoint(5, form->RadioButton[MapFast]->height() / 2));
  // The click goes through the joystick object to the mapper, and the menu item is checked from
  // there; the next lines take the opposite way, from menu to radio button.
  EXPECT_EQ(form->joystick().mapper().data().Mode, MapFast);
  EXPECT_TRUE(form->findChild<QAction*>("CmdMapFast")->isChecked());
  form->CmdMap[MapSlow]->trigger();
  EXPECT_EQ(form->joystick().mapper().data().Mode, MapSlow);
  EXPECT_TRUE(form->RadioButton[MapSlow]->isChecked());

  // A peer mapper's broadcast.
  VelocityMapperData record = form->joystick().mapper().data();
  record.Mode = MapLog;
  // One tick ahead of now, and so later than a stamp taken up to this point.
  record.SendTick = GetTickCount() + 1;
  TMailslotBroadcaster<VelocityMapperData, 1> peer(kMapperMailslot);
  ASSERT_EQ(peer.write(record), 0);
  advanceWhileRunning(300);
  // Both sets of controls are checked, as setModeChecked() has to move the radio buttons and the
  // menu items together.
  EXPECT_TRUE(form->RadioButton[MapLog]->isChecked());
  EXPECT_FALSE(form->RadioButton[MapSlow]->isChecked());
  EXPECT_TRUE(form->CmdMap[MapLog]->isChecked());
  EXPECT_FALSE(form->CmdMap[MapSlow]->isChecked());
}

TEST_F(JoystickFormTest, CheckedVelocitiesShowTheMotorsVelocities) {
  start();
  backend.setAxis("ch", 0, 32767);
  advanceWhileRunning(300);
  // The axis is already deflected, yet the label keeps its initial "0" until the box is checked.
  EXPECT_EQ(form->VelocityLabel[0]->text(), "0");
  QTest::mouseClick(form->CheckBox1, Qt::LeftButton, {}, QPoint(5, form->CheckBox1->height() / 2));
  ASSERT_TRUE(form->CheckBox1->isChecked());
  advanceWhileRunning(300);
  bool number = false;
  EXPECT_GT(form->findChild<QLabel*>("LblAxis1Vel")->text().toDouble(&number), 0);
  EXPECT_TRUE(number);
}

TEST_F(JoystickFormTest, TheStatusBarShowsThePassPeriodThenALoopError) {
  start();
  advanceWhileRunning(300);
  // The pass period in milliseconds, equal to the timer's 10 ms on the virtual clock.
  EXPECT_EQ(form->StatusBar1->currentMessage(), "10");
  form->failure = "Axis bar refused";
  // Collects each change of the message pass by pass, so the error is found even if another text
  // replaces it before the 200 ms are over.
  QStringList shown;
  for (int t = 0; t < 200; t += 10) {
    advanceWhileRunning(10);
    if (shown.isEmpty() || shown.back() != form->StatusBar1->currentMessage())
      shown << form->StatusBar1->currentMessage();
  }
  EXPECT_TRUE(shown.contains("Axis bar refused")) << shown.join('|').toStdString();
  form->failure.clear();
  // The period comes back once the bar works again, so an error in a pass does not end the loop.
  advanceWhileRunning(300);
  EXPECT_EQ(form->StatusBar1->currentMessage(), "10");
}

TEST_F(JoystickFormTest, OpenShowsTheWindowAndHideWithoutANotificationAreaMinimisesIt) {
  start();
  QSignalSpy closed(&*form, &JoystickForm::closed);
  // With no notification area hasTray_ is false, and hiding turns into minimising.
  form->CmdHideForm->trigger();
  EXPECT_TRUE(form->isMinimized());
  form->CmdShowForm->trigger();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
  EXPECT_TRUE(form->isWindow());
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::Tool));
  // Expected forms are registered before the command that opens them, because the command returns
  // only after the dialog has been answered.
  script.expectForm("closequerydlg", [](ui::ModalDialog& shown) {
    auto& dialog = dynamic_cast<helmrig::TCloseQueryDlg&>(shown);
    EXPECT_EQ(dialog.windowTitle(), "Close Confirmation Dialog");
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  });
  form->CmdQuit->trigger();
  // OK in this dialog means hide: quit() returns before close(), so the window is minimised again,
  // `closed` is not emitted and the timer keeps running.
  EXPECT_TRUE(form->isMinimized());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(form->timer().enabled());
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(JoystickFormTest, CloseEndsTheProgramSavingTheMapperAndStoppingTheAxes) {
  start();
  QSignalSpy closed(&*form, &JoystickForm::closed);
  // Chosen so that the saved mode, read back at the end, differs from the Slow mode the window
  // starts in.
  form->CmdMap[MapFast]->trigger();
  backend.setAxis("ch", 0, 32767);
  advanceWhileRunning(300);
  // The close box asks too; the dialog's own close box answers Close.
  form->CmdShowForm->trigger();
  script.expectForm("CloseQueryDlg", [](ui::ModalDialog& shown) { dynamic_cast<QDialog&>(shown).close(); });
  form->close();
  EXPECT_EQ(closed.count(), 1);
  // An accepted close stops the loop at once; the axes are stopped when the window is destroyed
  // below.
  EXPECT_FALSE(form->timer().enabled());
  velocityCommands();
  form.reset();
  // All four axes get a stop, including the three that were not deflected.
  EXPECT_EQ(stage.stops(), (std::vector<std::string>{"!1K", "!2K", "!3K", "!4K"}));
  // 1 is MapFast, the mode picked at the start of the test.
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, kJoystickKey)->readDword("MapMode"), 1u);
}

TEST_F(JoystickFormTest, QuitAnsweredCloseEndsTheLoop) {
  start();
  QSignalSpy closed(&*form, &JoystickForm::closed);
  // Scripted once only: after the answer quit() closes the window itself, and closeEvent() must
  // not ask a second time.
  script.expectForm("CloseQueryDlg", [](ui::ModalDialog& shown) {
    QTest::mouseClick(dynamic_cast<helmrig::TCloseQueryDlg&>(shown).CancelBtn, Qt::LeftButton);
  });
  form->CmdQuit->trigger();
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(JoystickFormTest, TheEndOfTheSessionClosesWithoutTheDialog) {
  start();
  QSignalSpy closed(&*form, &JoystickForm::closed);
  form->endSession();
  EXPECT_EQ(closed.count(), 1);
  // An empty transcript means that no dialog or message appeared on the way.
  EXPECT_TRUE(script.transcript().empty());
}

TEST_F(JoystickFormTest, TheMenuHoldsTheCommandsInOrder) {
  // No start() here: menu, captions and the checked Slow item are complete after construction.
  QStringList items;
  for (QAction* item : form->PopupMenu1->actions()) items << (item->isSeparator() ? "-" : item->text());
  EXPECT_EQ(items, (QStringList{"Open", "Show Setup Dialog", "-", "Slow Joystick", "Fast Joystick", "Log Joystick", "-",
                                "Disable Joystick", "Quit..."}));
  EXPECT_TRUE(form->CmdMap[MapSlow]->isChecked());
  // Hide exists as a command of the window but is not offered in the menu.
  EXPECT_FALSE(form->PopupMenu1->actions().contains(form->CmdHideForm));
  EXPECT_EQ(form->findChild<QAction*>("CmdHideForm"), form->CmdHideForm);
}

TEST_F(JoystickFormTest, BothSetupCommandsOpenTheSetupDialog) {
  start();
  // One expected dialog for each way in, menu command and button. Cancel closes both, so the
  // settings stay as they were.
  for (int i = 0; i < 2; ++i)
    script.expectForm("SetupDlgForm", [](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<helmrig::TSetupDlgForm&>(shown);
      EXPECT_EQ(dialog.windowTitle(), "Joystick Map Setup");
      QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    });
  form->CmdSetupDlg->trigger();
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(JoystickFormTest, AFailedCreateShowsItsErrorAndLeavesTheLoopOff) {
  // Unplugged before start(), so that the create handler is what fails.
  backend.unplug("ch");
  script.expectMsgBox("TCHJoystick constructor: CH Joystick not found", ui::vbOK);
  form->start();
  // start() copies the loop's state to the timer, so both must be off after the failure.
  EXPECT_FALSE(form->joystick().loopRunning());
  EXPECT_FALSE(form->timer().enabled());
  // Without a drive the enable command does nothing.
  form->CmdToggleJoystickEnabled->trigger();
  EXPECT_EQ(form->CmdToggleJoystickEnabled->text(), "Disable Joystick");
}

}  // namespace

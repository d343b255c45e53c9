/*
 * Checks three things: how the motor configuration is read from and written to the registry, how
 * the set-up dialog edits it, and how the motor limit window behaves. The registry tests seed
 * string values, call the reader or writer, then look at the stored values again, because reading
 * may itself write corrections back. The set-up dialog is modal, so its script is queued with
 * ScriptedDialogs before the call that opens it; the queued callback presses the buttons while
 * that call waits. A pending() count of zero afterwards proves that the expected forms and boxes
 * did appear.
 */
#include <gtest/gtest.h>

#include <optional>

#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorndialogs/MotionConfiguration.h"
#include "vorndialogs/frmMotorLimit.h"
#include "vorndialogs/frmSetUpMotors.h"

namespace vorndialogs {
namespace {

using Values = std::vector<std::pair<const char*, std::optional<std::string>>>;

class MotionConfigurationTest : public ::testing::MachineRootTest {
 protected:
  // Qt needs an application object before the first widget is built.
  MotionConfigurationTest() { ui::testing::application(); }

  void store(const Values& values) {
    auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
    // A nullopt is skipped, which leaves the value absent, whereas an empty string is written as
    // an empty value. Values already under the key but not named here stay as they were.
    for (const auto& [name, value] : values)
      if (value) key.writeString(name, *value);
  }
  std::optional<std::string> stored(const char* name) {
    // An absent value comes back as nullopt, which lets a test tell "not stored" from a stored
    // "0".
    return registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey).readString(name);
  }
};

struct ReadCase {
  const char* name;
  Values values;
  bool valid;
  const char* type;
  // In the order X, Y, Z, R; an empty initialiser means that no axis is installed.
  std::array<bool, 4> axes;
  std::vector<const char*> messages;
  // The registry's type after the read. It can differ from both the input and the returned type: a
  // missing type returns "None" but is stored as "Not Set", and "hpib" is stored as "HPIB".
  const char* storedType;
};

TEST_F(MotionConfigurationTest, ReadAtStartUp) {
  const ReadCase cases[] = {
      {"missing", {}, false, "None", {}, {}, "Not Set"},
      {"empty", {{"InterfaceType", ""}}, false, "None", {}, {}, "Not Set"},
      {"hpib",
       {{"InterfaceType", "hpib"}, {"AxisX", "1"}, {"AxisY", "1"}, {"AxisZ", "0"}, {"AxisR", "1"}},
       true,
       "HPIB",
       {true, true, false, true},
       {},
       "HPIB"},
      {"6k4",
       {{"InterfaceType", "6k4"}, {"AxisX", "1"}, {"AxisY", "1"}, {"AxisZ", "1"}, {"AxisR", "1"}},
       true,
       "6K4",
       {true, true, true, true},
       {},
       "6K4"},
      {"None", {{"InterfaceType", "None"}, {"AxisX", "1"}}, true, "None", {}, {}, "None"},
      {"bogus", {{"InterfaceType", "bogus"}}, false, "bogus", {}, {}, "bogus"},
      {"AxisY missing",
       {{"InterfaceType", "6K4"}, {"AxisX", "1"}, {"AxisZ", "1"}, {"AxisR", "0"}},
       true,
       "6K4",
       {true, false, true, false},
       {},
       "6K4"},
      {"AxisZ 2",
       {{"InterfaceType", "6K4"}, {"AxisX", "1"}, {"AxisY", "1"}, {"AxisZ", "2"}, {"AxisR", "1"}},
       true,
       "6K4",
       {true, true, false, true},
       {"Z axis Installed state is undefined. Check Configuration"},
       "6K4"},
  };
  for (const auto& c : cases) {
    // The rows share one key, so it is emptied before each. Otherwise the "AxisY missing" row
    // would find the "1" left by the "6k4" row and report the axis as installed.
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex").deleteTree("Configuration");
    store(c.values);
    ui::ScriptedDialogs dialogs;
    for (const char* message : c.messages) dialogs.expectMsgBox(message, ui::vbOK);
    MotionConfiguration configuration;
    EXPECT_EQ(ReadMotionConfiguration(configuration), c.valid) << c.name;
    EXPECT_EQ(dialogs.pending(), 0u) << c.name;
    EXPECT_EQ(configuration.interfaceType, c.type) << c.name;
    EXPECT_EQ(configuration.axes, c.axes) << c.name;
    EXPECT_EQ(stored("InterfaceType"), c.storedType) << c.name;
  }
}

TEST_F(MotionConfigurationTest, AMissingAxisIsStoredAsNotInstalled) {
  store({{"InterfaceType", "HPIB"}, {"AxisX", "1"}});
  MotionConfiguration configuration;
  EXPECT_TRUE(ReadMotionConfiguration(configuration));
  EXPECT_EQ(stored("AxisX"), "1");
  for (const char* axis : {"AxisY", "AxisZ", "AxisR"}) EXPECT_EQ(stored(axis), "0") << axis;
}

TEST_F(MotionConfigurationTest, NoneReadsNoAxis) {
  store({{"InterfaceType", "None"}});
  MotionConfiguration configuration;
  EXPECT_TRUE(ReadMotionConfiguration(configuration));
  // With "None" the read stops before the axes, so not even the default "0" is written for them.
  EXPECT_FALSE(stored("AxisX"));
}

TEST_F(MotionConfigurationTest, WrittenInTheStoredCapitals) {
  WriteMotionConfiguration({"6K4", {true, false, true, false}});
  EXPECT_EQ(stored("InterfaceType"), "6K4");
  EXPECT_EQ(stored("AxisX"), "1");
  EXPECT_EQ(stored("AxisY"), "0");
  EXPECT_EQ(stored("AxisZ"), "1");
  EXPECT_EQ(stored("AxisR"), "0");
}

TEST_F(MotionConfigurationTest, TheSetUpDialogShowsTheCurrentConfigurationAndStoresTheChoice) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectForm("frmSetUpMotors", [](ui::ModalDialog& shown) {
    auto& dialog = dynamic_cast<frmSetUpMotors&>(shown);
    EXPECT_EQ(dialog.windowTitle(), "Establish Motor Configuration");
    EXPECT_TRUE(dialog.opt6K4->isChecked());
    EXPECT_TRUE(dialog.chkX->isChecked());
    EXPECT_FALSE(dialog.chkY->isChecked());
    EXPECT_TRUE(dialog.chkR->isChecked());
    EXPECT_EQ(dialog.chkZ->text(), "     Z Axis");
    dialog.optHPIB->click();
    dialog.chkY->click();
    dialog.cmbEnter->click();
  });
  // The lower-case "6k4" must still select the 6K4 option. The script then switches to HPIB and
  // ticks Y, turning {1, 0, 0, 1} into {1, 1, 0, 1}.
  const auto chosen = SetUpMotors({"6k4", {true, false, false, true}}, nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(chosen.interfaceType, "HPIB");
  EXPECT_EQ(chosen.axes, (std::array<bool, 4>{true, true, false, true}));
}

TEST_F(MotionConfigurationTest, ClosingTheSetUpDialogKeepsTheConfiguration) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectForm("frmSetUpMotors", [](ui::ModalDialog& shown) {
    auto& dialog = dynamic_cast<frmSetUpMotors&>(shown);
    EXPECT_TRUE(dialog.optNone->isChecked());
    dialog.opt6K4->click();
    dialog.close();
  });
  // An unknown type is shown as None, yet closing returns the configuration passed in, so "bogus"
  // survives instead of becoming "None".
  const auto kept = SetUpMotors({"bogus", {false, true, false, false}}, nullptr);
  EXPECT_EQ(kept.interfaceType, "bogus");
  EXPECT_EQ(kept.axes, (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(MotionConfigurationTest, TheLimitDialogClosesByItsButtonOnlyWhenShownWithIt) {
  QWidget owner;
  auto& panelReport = ShowMotorLimit("The 'X' motor has reached a limit.", false, &owner);
  EXPECT_EQ(panelReport.windowTitle(), "Motor Limit Hit!");
  EXPECT_FALSE(panelReport.cmdCont->isVisible());
  auto& runReport = ShowMotorLimit("Limits reached during the run", true, &owner);
  // One window serves both calls: the second changes the text and reveals the button on the form
  // already open.
  EXPECT_EQ(&runReport, &panelReport);
  EXPECT_EQ(runReport.Label1->text(), "Limits reached during the run");
  ASSERT_TRUE(runReport.cmdCont->isVisible());
  EXPECT_EQ(runReport.cmdCont->text(), "Remove Message");
  runReport.cmdCont->click();
  EXPECT_FALSE(ui::isFormLoaded("frmMotorLimit"));
  // Deferred deletions wait for an event loop, which this test does not run, so they are delivered
  // by hand while the owner still exists. Neither reference may be used after this.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vorndialogs

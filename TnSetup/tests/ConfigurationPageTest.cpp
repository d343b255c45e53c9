// The Configuration page on the controller library's configurator, in a temporary machine root.
#include <gtest/gtest.h>

#include <QPushButton>
#include <fstream>
#include <strings.h>

#include "ControlForm.h"
#include "SetupFixture.h"
#include "controllercore/SpectrometerConfig.h"
#include "fs/MachineRoot.h"

namespace setup_test {
namespace {

using setup::TSpControllerForm;

// Edits cells of the configuration sheet as an operator would, presses Commit or Refresh, and
// compares three places: the sheet, the registry and the configuration the controller library has
// in use. Edits stay in the sheet until a commit is confirmed. Expected message boxes are scripted
// before the button is pressed. Each test gets a new form, and the registry is read through a
// separate configurator, so the form's own copy cannot hide a missing write.
class ConfigurationPageTest : public SetupTest {
 protected:
  int rowOf(const std::string& name) {
    for (int row = 1; row <= sheet().lastRow(); ++row)
      if (sheet().textRC(row, 1) == name) return row;
    ADD_FAILURE() << name << " not shown";
    // Sheet rows count from 1, so 0 is no entry's row; the failure is already recorded and the
    // test runs on.
    return 0;
  }
  sheet::Book& sheet() { return form.SheetCfg(); }
  // Types into a cell as the operator does; false when the cell refuses.
  bool type(int row, int col, const std::string& text) {
    sheet().setActiveCell(row, col);
    std::string start;
    // A refused cell stops at startEdit, and endEdit is then not called.
    return sheet().startEdit(start) && sheet().endEdit(text);
  }
  // What the registry holds for the entry, read by a configurator of its own.
  static std::string stored(const std::string& name) {
    auto configurator = com::createObject<IDispatch>("TarnexController.SpectrometerConfigurator");
    // The new configurator has to load the registry before ValueEntry is asked.
    com::callMethod(configurator.get(), "ReadFromRegistry");
    return com::getProperty(configurator.get(), "ValueEntry", {com::Variant(name)}).toString();
  }
  static std::string log() {
    std::ifstream file(fs::programFolder() / "SetupErr.log");
    // A log that does not exist yet reads as an empty string.
    return {std::istreambuf_iterator<char>(file), {}};
  }
  bool commitEnabled() { return form.findChild<QPushButton*>("BtnCfgCommit")->isEnabled(); }
  void commit() { form.findChild<QPushButton*>("BtnCfgCommit")->click(); }

  TSpControllerForm form;
};

TEST_F(ConfigurationPageTest, TheSheetShowsEveryEntrySortedByValue) {
  ASSERT_NE(form.Configurator(), nullptr);
  EXPECT_EQ(sheet().colText(1), "Entry");
  EXPECT_EQ(sheet().colText(4), "Notes");
  const int rows = sheet().lastRow();
  EXPECT_GT(rows, 50);
  // Ascending by value, the empty values last.
  int row = 1;
  // Stops on the last row with a value, since the next one is empty; the following loop steps past
  // it and expects only empty cells. The order is that of text without regard to case, so "10"
  // comes before "9".
  for (; row < rows && !sheet().textRC(row + 1, 2).empty(); ++row)
    EXPECT_LE(strcasecmp(sheet().textRC(row, 2).c_str(), sheet().textRC(row + 1, 2).c_str()), 0) << row;
  for (++row; row <= rows; ++row) EXPECT_EQ(sheet().textRC(row, 2), "") << row;
  const int reference = rowOf("ReferenceEnergy");
  EXPECT_EQ(sheet().textRC(reference, 2), stored("ReferenceEnergy"));
  EXPECT_EQ(sheet().textRC(reference, 3), "String");
  EXPECT_EQ(sheet().textRC(rowOf("InterruptNumber"), 3), "DWORD");
  EXPECT_FALSE(commitEnabled());
}

TEST_F(ConfigurationPageTest, OnlyValueCellsTakeTypingAndAnyTypingEnablesCommit) {
  const int row = rowOf("ReferenceEnergy");
  for (int col : {1, 3, 4}) EXPECT_FALSE(type(row, col, "x")) << col;
  EXPECT_FALSE(commitEnabled());
  // Typing the value already shown counts as a change too: the edit itself enables Commit, not a
  // difference in value.
  EXPECT_TRUE(type(row, 2, sheet().textRC(row, 2)));
  EXPECT_TRUE(commitEnabled());
  EXPECT_TRUE(form.configurationModified());
}

TEST_F(ConfigurationPageTest, ACommitStoresWhatConvertsAndNamesWhatDoesNot) {
  const std::string oldInterrupt = stored("InterruptNumber");
  ASSERT_TRUE(type(rowOf("InterruptNumber"), 2, "abc"));
  ASSERT_TRUE(type(rowOf("ReferenceEnergy"), 2, "1253.6"));
  // The first box asks for confirmation, the second names the entry that did not convert. One bad
  // value does not hold back the others.
  dialogs.expectMsgBox("Write changes to registry and update spectrometer?", ui::vbOK)
      .expectMsgBox("InterruptNumber", ui::vbOK);
  commit();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(stored("ReferenceEnergy"), "1253.6");
  EXPECT_EQ(stored("InterruptNumber"), oldInterrupt);
  // After the commit the sheet shows the stored value again, so the rejected "abc" is gone.
  EXPECT_EQ(sheet().textRC(rowOf("InterruptNumber"), 2), oldInterrupt);
  EXPECT_NE(log().find("InterruptNumber"), std::string::npos) << log();
  EXPECT_FALSE(commitEnabled());
}

TEST_F(ConfigurationPageTest, AnUnknownNameIsLoggedAndTheCommitGoesOn) {
  // The extra row is written directly, because the name column refuses typing.
  const int extra = sheet().lastRow() + 1;
  sheet().setMaxRow(extra);
  sheet().setTextRC(extra, 1, "NoSuchEntry");
  sheet().setTextRC(extra, 2, "1");
  ASSERT_TRUE(type(rowOf("ReferenceEnergy"), 2, "1253.6"));
  // Only the confirmation is scripted: an unknown name goes to the log and raises no box of its
  // own.
  dialogs.expectMsgBox("Write changes to registry", ui::vbOK);
  EXPECT_TRUE(form.CommitConfigurationSheet());
  EXPECT_EQ(stored("ReferenceEnergy"), "1253.6");
  // No controller bound: the configuration in use is not read again.
  EXPECT_DOUBLE_EQ(controller::spectrometerConfig().ReferenceEnergy, 1486.6);
  EXPECT_NE(log().find(": Found invalid key NoSuchEntry when writing configuration sheet to registry\n"),
            std::string::npos)
      << log();
}

TEST_F(ConfigurationPageTest, CancelKeepsTheEditsAndStoresNothing) {
  const std::string old = stored("ReferenceEnergy");
  ASSERT_TRUE(type(rowOf("ReferenceEnergy"), 2, "1253.6"));
  dialogs.expectMsgBox("Write changes to registry", ui::vbCancel);
  commit();
  EXPECT_EQ(stored("ReferenceEnergy"), old);
  // After Cancel the sheet and the registry differ on purpose, and Commit stays enabled for
  // another try.
  EXPECT_EQ(sheet().textRC(rowOf("ReferenceEnergy"), 2), "1253.6");
  EXPECT_TRUE(commitEnabled());
}

TEST_F(ConfigurationPageTest, RefreshDiscardsTheEdits) {
  const std::string old = stored("ReferenceEnergy");
  ASSERT_TRUE(type(rowOf("ReferenceEnergy"), 2, "1253.6"));
  // No box is scripted, as Refresh drops the edits without asking.
  form.findChild<QPushButton*>("BtnCfgRefresh")->click();
  EXPECT_EQ(sheet().textRC(rowOf("ReferenceEnergy"), 2), old);
  EXPECT_FALSE(commitEnabled());
  EXPECT_FALSE(form.configurationModified());
}

TEST_F(ConfigurationPageTest, ABoundControllerIsReinitialisedAfterTheCommit) {
  startDriver();
  auto controller = makeController();
  // The controller has to be bound before the commit, since only then is the configuration in use
  // read again; without one it keeps 1486.6 although the registry holds 1253.6.
  form.SetController(controller.query<ISpectrometerController>().get());
  ASSERT_TRUE(type(rowOf("ReferenceEnergy"), 2, "1253.6"));
  dialogs.expectMsgBox("Write changes to registry", ui::vbOK);
  commit();
  EXPECT_EQ(stored("ReferenceEnergy"), "1253.6");
  EXPECT_DOUBLE_EQ(controller::spectrometerConfig().ReferenceEnergy, 1253.6);
}

}  // namespace
}  // namespace setup_test

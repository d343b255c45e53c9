// The backup dialog by itself: without an open project it refuses to load.
#include <gtest/gtest.h>

#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorndialogs/frmBackup.h"

namespace vorndialogs {
namespace {

class BackupDialogTest : public ::testing::MachineRootTest {
 protected:
  // Qt needs its application object before a widget is built.
  BackupDialogTest() { ui::testing::application(); }
};

TEST_F(BackupDialogTest, WithoutAnOpenProjectNothingIsShownOrRecorded) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("You must open a project before backing it up.", ui::vbOK);
  bool before = false;
  // The empty first argument is the case of no open project. The callback would set the flag, so
  // finding it still false below proves that the request was refused before the callback ran.
  EXPECT_FALSE(RequestBackup("", nullptr, [&] { before = true; }));
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(dialogs.transcript().size(), 1u) << "the dialog itself is not shown";
  EXPECT_FALSE(before);
  EXPECT_FALSE(ui::isFormLoaded("frmBackup"));
}

}  // namespace
}  // namespace vorndialogs

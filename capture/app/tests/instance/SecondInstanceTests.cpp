/*
 * Checks that the program refuses to start while another process holds the controller, and that
 * the refusal leaves the recent list and the recovery file as they were. The one test then ends
 * that process and starts again on the same data, so its two halves depend on their order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "testing/PeerProcess.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "viewer/RecoveryFile.h"

namespace vorncap::test {
namespace {

// The controller is one per machine and kept by the program that made it: this program has this
// test alone.
class SecondInstanceTest : public WindowTest {
 protected:
  // Opens the database itself, as databases.ProgramDb is not set after a refused start.
  long recentEntries() const {
    auto db = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    return db->OpenRecordset("SELECT * FROM tblMostRecent", dao::dbOpenSnapshot)->RecordCount();
  }
};

TEST_F(SecondInstanceTest, IsRefusedBeforeAnyDatabaseChangesWhileAnotherProgramHoldsTheController) {
  addRecentEntries(7);
  viewer::writeRecoveryFile({"x.mdb", 1, {1, 2}});
  // Held in an optional so that reset() can end the peer midway through the test.
  std::optional<::testing::PeerProcess> holder{std::in_place, "TarnexControllerPeer", std::vector<std::string>{}};
  ASSERT_EQ(holder->answer(), "00000000");
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("An error occured during the program load.  The error was: ", ui::vbOK);
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(dialogs.transcript().size(), 1u) << "no recovery was offered";
  }
  EXPECT_FALSE(databases.ProgramDb);
  EXPECT_EQ(recentEntries(), 7) << "the recent list is not trimmed";
  EXPECT_TRUE(std::filesystem::exists(viewer::recoveryFilePath()));

  holder.reset();
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Would you like to attempt a recovery", ui::vbNo)
      .expectMsgBox("The save file is being erased.", ui::vbOK);
  EXPECT_NE(start(), nullptr) << "started once the other program ended";
  // The successful start trims the seven entries to five, which shows that the earlier seven meant
  // an untouched list.
  EXPECT_EQ(recentEntries(), 5);
}

}  // namespace
}  // namespace vorncap::test

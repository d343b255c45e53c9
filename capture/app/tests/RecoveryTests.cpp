#include <gtest/gtest.h>

#include <fstream>

#include "MachineRoot.h"
#include "SaveFileRecovery.h"
#include "com/Com.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "interfaces/Spectrel.h"
#include "ui/ScriptedDialogs.h"
#include "viewer/RecoveryFile.h"

namespace vorncap::test {
namespace {

constexpr const char* kQuestion = "Would you like to attempt a recovery of this data to its intended project?";
constexpr const char* kFailure = "An error occured trying to save the Vorn save file to its intended project.";

// A raw spectrum of 40 points in a project database, and a recovery file for it.
class RecoveryTest : public InstalledRootTest {
 protected:
  RecoveryTest() : project(newProject("project.mdb")) {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
    rows->AddNew();
    (*rows)["name"] = com::Variant("C1s");
    (*rows)["npts"] = com::Variant(LONG{40});
    (*rows)["lbe"] = com::Variant(280.0);
    id = (*rows)["ID"].Value().toLong();
    rows->Update();
    db->Close();
  }

  std::vector<std::int32_t> counts(int points) const {
    std::vector<std::int32_t> values;
    for (int i = 0; i < points; ++i) values.push_back(1000 + 7 * i);
    return values;
  }

  void writeFile(long datasetId, int points) const {
    viewer::writeRecoveryFile({project, static_cast<std::int32_t>(datasetId), counts(points)});
  }

  com::Variant field(const char* name) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
    return (*rows)[name].Value();
  }

  bool fileKept() const { return std::filesystem::exists(viewer::recoveryFilePath()); }

  // Answers the question and then the box that follows, and returns whether the file is kept.
  bool recover(ui::MsgBoxResult answer, const char* outcome) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(kQuestion, answer).expectMsgBox(outcome, ui::vbOK);
    RecoverSaveFile(databases);
    EXPECT_EQ(dialogs.pending(), 0u) << outcome;
    return fileKept();
  }

  std::string project;
  long id = 0;
};

TEST_F(RecoveryTest, NoFileAsksNothing) {
  ui::ScriptedDialogs dialogs;
  RecoverSaveFile(databases);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(RecoveryTest, DeclinedTheFileIsErased) {
  writeFile(id, 40);
  EXPECT_FALSE(recover(ui::vbNo, "The save file is being erased."));
  EXPECT_TRUE(field("Data").isNull());
}

TEST_F(RecoveryTest, RestoredOnlyTheDataChanges) {
  writeFile(id, 40);
  EXPECT_FALSE(recover(ui::vbYes, "The save file was restored successfully!"));
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  SAFEARRAY* values = nullptr;
  const com::Variant data = field("Data");
  COM_CHECK(engine->DAOToArray(data.bstrVal, VT_I4, &values));
  const com::SafeArray restored(values);
  ASSERT_EQ(restored.count(), 40);
  for (LONG i = 0; i < 40; ++i) EXPECT_EQ(restored.at<LONG>(restored.lbound() + i), 1000 + 7 * i);
  EXPECT_EQ(field("npts").toLong(), 40);
  EXPECT_EQ(field("name").toString(), "C1s");
  EXPECT_EQ(field("lbe").toDouble(), 280.0);
}

// Each failure is reported and keeps the file for the next start.
TEST_F(RecoveryTest, AFileThatCannotBeRestoredIsKept) {
  const std::pair<long, int> files[] = {{id + 1, 40}, {id, 0}, {id, 1}, {id, 40000}, {id, 39}};
  for (const auto& [datasetId, points] : files) {
    writeFile(datasetId, points);
    EXPECT_TRUE(recover(ui::vbYes, kFailure)) << points;
    EXPECT_TRUE(field("Data").isNull()) << points;
  }
}

TEST_F(RecoveryTest, APathToAFileThatIsNoProjectDatabaseFails) {
  const auto other = (std::filesystem::path(project).parent_path() / "notes.mdb").string();
  std::filesystem::copy_file(fs::programFolder() / "programdb.mdb", other);
  viewer::writeRecoveryFile({other, static_cast<std::int32_t>(id), counts(40)});
  EXPECT_TRUE(recover(ui::vbYes, kFailure));
}

TEST_F(RecoveryTest, AnUnreadableFileFails) {
  std::ofstream(fs::programFolder() / "Vorn.Save") << "\"" << project << "\"\r\nnot a number\r\n";
  EXPECT_TRUE(recover(ui::vbYes, kFailure));
}

}  // namespace
}  // namespace vorncap::test

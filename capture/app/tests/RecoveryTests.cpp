/*
 * Runs RecoverSaveFile against a real project database and a recovery file on disk, with its
 * message boxes answered from a script. The fixture stores one spectrum row; a test then writes a
 * file naming a project, a row ID and counts, runs the recovery and reads the database and the
 * folder back. Three outcomes are covered: the file is erased after a refusal, its counts are
 * written to the row's Data field, or it is kept under an unrestored name. Dialog expectations
 * have to be queued before the recovery runs, since the answers are taken from them during the
 * call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "MachineRoot.h"
#include "SaveFileRecovery.h"
#include "com/Com.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "interfaces/Spectrel.h"
#include "dialogstesting/ScriptedDialogs.h"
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
    // Data is left out, so it stays null until a recovery fills it. The npts of 40 is what a
    // file's point count is compared with.
    rows->AddNew();
    (*rows)["name"] = com::Variant("C1s");
    (*rows)["npts"] = com::Variant(LONG{40});
    (*rows)["lbe"] = com::Variant(280.0);
    // The ID is taken while the new row is still being edited; the tests use it to point a
    // recovery file at this row.
    id = (*rows)["ID"].Value().toLong();
    rows->Update();
    db->Close();
  }

  // The counts differ from point to point, so a shifted or swapped value shows: point 0 is 1000,
  // point 1 is 1007 and point 39 is 1273. Zero points give an empty vector.
  std::vector<std::int32_t> counts(int points) const {
    std::vector<std::int32_t> values;
    for (int i = 0; i < points; ++i) values.push_back(1000 + 7 * i);
    return values;
  }

  void writeFile(long datasetId, int points) const {
    viewer::writeRecoveryFile({project, static_cast<std::int32_t>(datasetId), counts(points)});
  }

  // Opens the database afresh for each read, so the value is the stored one. No search is made:
  // the field comes from the record the recordset opens on, which the tests take to be the
  // fixture's row.
  com::Variant field(const char* name) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
    return (*rows)[name].Value();
  }

  // Binary mode keeps carriage returns, so the text compares byte for byte with what recoveryText
  // made.
  static std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  bool fileKept() const { return std::filesystem::exists(viewer::recoveryFilePath()); }

  // Answers the question and then the box that follows, and returns whether the file is kept.
  bool recover(ui::MsgBoxResult answer, const char* outcome) {
    ui::ScriptedDialogs dialogs;
    // The boxes are queued in the order they must appear; one left pending means the recovery
    // ended before showing it.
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
  // Asserted first because the loop reads 40 elements. Indices count from the array's own lower
  // bound, which need not be zero.
  ASSERT_EQ(restored.count(), 40);
  for (LONG i = 0; i < 40; ++i) EXPECT_EQ(restored.at<LONG>(restored.lbound() + i), 1000 + 7 * i);
  EXPECT_EQ(field("npts").toLong(), 40);
  EXPECT_EQ(field("name").toString(), "C1s");
  EXPECT_EQ(field("lbe").toDouble(), 280.0);
}

// Each failure is reported with its reason, and the file is kept aside where the next start
// does not ask about it again.
TEST_F(RecoveryTest, AFileThatCannotBeRestoredIsKeptAside) {
  // Counts of 0, 1 and 40000 are refused on their own, with a text that ends after "points."; 39
  // gets the longer text because it fails against the row's npts of 40. The first case names the
  // ID after the fixture's, which no row is expected to have.
  const struct {
    long datasetId;
    int points;
    std::string reason;
  } files[] = {
      {id + 1, 40, "Could not find source record."},
      {id, 0, "The save file holds 0 points."},
      {id, 1, "The save file holds 1 points."},
      {id, 40000, "The save file holds 40000 points."},
      {id, 39, "The save file holds 39 points; the spectrum it names has 40."},
  };
  int n = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.reason);
    writeFile(file.datasetId, file.points);
    const std::string text =
        viewer::recoveryText({project, static_cast<std::int32_t>(file.datasetId), counts(file.points)});
    // Files set aside pile up over the loop, so each needs its own name: the first has no number,
    // the second ends in 2 and the fifth in 5.
    const auto aside =
        fs::programFolder() / (++n == 1 ? "vorn.save.unrestored" : "vorn.save.unrestored" + std::to_string(n));
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(kQuestion, ui::vbYes).expectMsgBox(kFailure, ui::vbOK);
    RecoverSaveFile(databases);
    ASSERT_EQ(dialogs.transcript().size(), 2u);
    const std::string& shown = dialogs.transcript()[1];
    EXPECT_NE(shown.find(kFailure), std::string::npos) << shown;
    EXPECT_NE(shown.find(file.reason), std::string::npos) << shown;
    EXPECT_NE(shown.find("The save file is kept as '" + aside.string() + "'."), std::string::npos) << shown;
    EXPECT_FALSE(fileKept());
    EXPECT_EQ(contentsOf(aside), text);
    EXPECT_TRUE(field("Data").isNull());
  }
  ui::ScriptedDialogs dialogs;
  RecoverSaveFile(databases);
  EXPECT_TRUE(dialogs.transcript().empty()) << "the next start asks nothing";
}

TEST_F(RecoveryTest, APathToAFileThatIsNoProjectDatabaseFails) {
  const auto other = (std::filesystem::path(project).parent_path() / "notes.mdb").string();
  // A genuine database is copied beside the project, so the path exists and the failure has to
  // come from what the database contains.
  std::filesystem::copy_file(fs::programFolder() / "programdb.mdb", other);
  viewer::writeRecoveryFile({other, static_cast<std::int32_t>(id), counts(40)});
  EXPECT_FALSE(recover(ui::vbYes, kFailure));
  EXPECT_TRUE(std::filesystem::exists(fs::programFolder() / "vorn.save.unrestored"));
}

TEST_F(RecoveryTest, AnUnreadableFileFails) {
  // The first line is a well-formed quoted path; the second breaks the file where a number
  // belongs. The capitals reappear in the name set aside, so the suffix goes on the name as found,
  // not on a fixed spelling.
  std::ofstream(fs::programFolder() / "Vorn.Save") << "\"" << project << "\"\r\nnot a number\r\n";
  EXPECT_FALSE(recover(ui::vbYes, kFailure));
  EXPECT_TRUE(std::filesystem::exists(fs::programFolder() / "Vorn.Save.unrestored"));
}

}  // namespace
}  // namespace vorncap::test

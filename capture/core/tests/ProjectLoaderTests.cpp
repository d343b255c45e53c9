/*
 * Exercises project loading, compaction and the recent list on real database files, with recording
 * ports standing in for the window, the documents and the script. Tests act through the loader and
 * then compare three things: the shared databases object, the state and call logs of the ports,
 * and what lies on disk. Where another process matters, a peer program is started and its answers
 * set the order of events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DatabaseFixture.h"
#include "dao/JetDdl.h"
#include "testing/PeerProcess.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/ProjectLoader.h"
#include "vorncoretesting/RecordingPorts.h"

namespace vorncore {
namespace {

namespace stdfs = std::filesystem;
using vorncore::testing::RecordingDocumentControl;
using vorncore::testing::RecordingMainWindow;
using vorncore::testing::RecordingScript;

class ProjectLoading : public test::DeliveredDatabasesTest {
 protected:
  ProjectLoading() {
    OpenProgramDatabase(databases);
    // Loading a project moves the working directory of the whole process, so it is saved here and
    // put back by the destructor for the tests that follow.
    previousFolder = stdfs::current_path();
  }
  ~ProjectLoading() override { stdfs::current_path(previousFolder); }

  // A project database with one recipe.
  std::string project(const std::string& name) {
    std::string path = newProject(name);
    auto db = engine.OpenDatabase(path);
    dao::runDdl(*db, "INSERT INTO tblExperiment ([project name], [experiment name]) VALUES ('Metals', 'Au');");
    return path;
  }

  // Names come in the order of the query, newest first, and duplicates are kept, so tests can
  // check positions as well as contents.
  std::vector<std::string> recentList() {
    std::vector<std::string> names;
    for (auto rs = databases.ProgramDb->OpenRecordset("qryMostRecent", dao::dbOpenSnapshot); !rs->Eof(); rs->MoveNext())
      names.push_back(rs->Fields("ProjectName")->Value().toString());
    return names;
  }

  void addRecent(const std::string& name) {
    auto rs = databases.ProgramDb->OpenRecordset("qrytblMostRecent");
    // In DAO the new row exists only in the copy buffer until Update; leaving that call out would
    // drop the entry.
    rs->AddNew();
    rs->Fields("ProjectName")->Value(com::Variant(name));
    rs->Update();
  }

  // Looks for .tmp files directly in the machine root, where the test projects lie, to show that a
  // load or compaction cleaned up after itself.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(machineRootPath()))
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
  }

  RecordingMainWindow window;
  RecordingDocumentControl documents;
  RecordingScript script;
  // Declared after the ports because members are built in declaration order and the loader is
  // given references to objects that must already exist.
  ProjectLoader loader{databases, window, documents, script};
  stdfs::path previousFolder;
};

TEST_F(ProjectLoading, MakesTheDatabaseCurrentEverywhere) {
  std::string a = project("a.mdb");
  loader.LoadProject(a);
  ASSERT_TRUE(databases.CurrentProjectDb);
  EXPECT_EQ(databases.CurrentProjectDbPath, a);
  EXPECT_EQ(databases.CurrentProjectFolder, machineRootPath().string());
  EXPECT_EQ(stdfs::current_path(), machineRootPath());
  EXPECT_EQ(script.remote, databases.CurrentProjectDb);
  EXPECT_EQ(documents.dataDir, a);
  EXPECT_EQ(window.caption, "Vorn Capture (" + a + ")");
  EXPECT_EQ(recentList(), std::vector<std::string>{a});
  EXPECT_TRUE(databases.CurrentProjectDb->TableDefs("DataSets")->Fields().find("YOffset")) << "upgraded";
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ProjectLoading, EntersTheFileOnlyWhenItIsNotTheNewestEntry) {
  std::string a = project("a.mdb");
  std::string b = project("b.mdb");
  // The folder has to exist for the path through "sub/.." to resolve to a.mdb.
  stdfs::create_directory(machineRootPath() / "sub");
  std::string otherSpelling = (machineRootPath() / "sub" / ".." / "a.mdb").string();
  loader.LoadProject(a);
  loader.LoadProject(a);
  loader.LoadProject(otherSpelling);
  EXPECT_EQ(recentList(), std::vector<std::string>{a}) << "the same file, however spelt";
  // The caption follows the latest spelling even though the list keeps the first one.
  EXPECT_EQ(window.caption, "Vorn Capture (" + otherSpelling + ")");
  loader.LoadProject(b);
  loader.LoadProject(a);
  // Only the newest entry is compared: with b on top, loading a adds it a second time instead of
  // moving the older entry up.
  EXPECT_EQ(recentList(), (std::vector<std::string>{a, b, a})) << "further down the list it is entered again";
}

TEST_F(ProjectLoading, AFileThatIsNoProjectDatabaseLeavesThePreviousOneWhole) {
  std::string a = project("a.mdb");
  loader.LoadProject(a);
  auto current = databases.CurrentProjectDb;
  std::string other = (machineRootPath() / "other.mdb").string();
  // The database object is a temporary that is released at the end of this statement, so the
  // loader does not meet a file still open here.
  dao::runDdl(*engine.CreateDatabase(other), "CREATE TABLE Notes (ID COUNTER PRIMARY KEY, Body TEXT(50));");
  // Clearing the logs makes the empty-log checks below speak about the failed load alone and not
  // about the successful one before it.
  window.clearCalls();
  documents.clearCalls();
  script.clearCalls();

  ui::ScriptedDialogs dialogs;
  // The expectation must be in place before the load; pending reaching 0 then proves that the
  // message was shown.
  dialogs.expectMsgBox("Failure to load the project. The error was: ", ui::vbOK);
  loader.LoadProject(other);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(databases.CurrentProjectDb, current);
  EXPECT_EQ(databases.CurrentProjectDbPath, a);
  EXPECT_EQ(window.caption, "Vorn Capture (" + a + ")");
  EXPECT_EQ(documents.dataDir, a);
  EXPECT_TRUE(documents.calls().empty());
  EXPECT_TRUE(script.calls().empty());
  EXPECT_EQ(recentList(), std::vector<std::string>{a});
  EXPECT_TRUE(engine.OpenDatabase(other)->TableDefs().find("Notes")) << "the file itself is untouched";
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ProjectLoading, AFileHeldByAnotherProcessLoadsUncompacted) {
  std::string a = project("a.mdb");
  auto modified = [&] { return stdfs::last_write_time(a); };
  ::testing::PeerProcess peer("VornCoreProjectPeer", {"hold", a});
  // Waiting for "ready" makes sure the peer already holds the file before compaction is tried.
  ASSERT_EQ(peer.answer(), "ready");
  auto before = modified();
  // Compaction gives up with false and leaves the write time unchanged, and the load below must
  // still succeed on the uncompacted file.
  EXPECT_FALSE(CompactDatabaseFile(databases, a, window));
  EXPECT_EQ(modified(), before);
  loader.LoadProject(a);
  EXPECT_EQ(databases.CurrentProjectDbPath, a);
  EXPECT_TRUE(leftovers().empty());
  peer.send("end");
  EXPECT_EQ(peer.answer(), "done");
}

TEST_F(ProjectLoading, CompactionReplacesTheFileByOneRename) {
  std::string a = project("a.mdb");
  stdfs::permissions(a, stdfs::perms::owner_read | stdfs::perms::owner_write);
  auto before = stdfs::status(a);
  window.clearCalls();
  EXPECT_TRUE(CompactDatabaseFile(databases, a, window));
  // The exact list also proves that the pointer is switched back and that compaction makes no
  // other window call.
  EXPECT_EQ(window.calls(), (std::vector<std::string>{"setBusyPointer true", "setBusyPointer false"}));
  EXPECT_EQ(stdfs::status(a).permissions(), before.permissions());
  auto db = engine.OpenDatabase(a);
  EXPECT_EQ(db->OpenRecordset("tblExperiment")->Fields("experiment name")->Value().toString(), "Au");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ProjectLoading, AKilledCompactionLeavesTheOriginalReadable) {
  std::string a = project("a.mdb");
  // The delays spread the kill over different stages of the compaction. Each round starts from the
  // file the previous one left behind, so damage would carry over and show up.
  for (int delay : {0, 3, 7, 15, 30, 60}) {
    ::testing::PeerProcess peer("VornCoreProjectPeer", {"compact", a});
    ASSERT_EQ(peer.answer(), "ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    peer.kill();
    auto db = engine.OpenDatabase(a);
    db->OpenRecordset("tbldbdesc")->Close();
    EXPECT_EQ(db->OpenRecordset("tblExperiment")->Fields("experiment name")->Value().toString(), "Au")
        << "killed after " << delay << " ms";
  }
}

TEST_F(ProjectLoading, RecentToolsFollowTheFixedOnes) {
  // Ten fixed tools come before three old recent ones; the refresh may replace only the latter, so
  // the count ends at 10 + 3 = 13.
  for (int i = 0; i < 10; ++i) window.bands[kRecentBand].push_back({0, "Fixed" + std::to_string(i), "", false});
  for (const char* old : {"Mnu1", "Mnu2", "Mnu3"}) window.bands[kRecentBand].push_back({0, old, "old", false});
  for (const char* name : {"a.mdb", "b.mdb", "c.mdb"}) addRecent(name);
  window.clearCalls();
  loader.RefreshRecentList();
  EXPECT_EQ(window.calls(),
            (std::vector<std::string>{"removeTool FMPopup Mnu1", "removeTool FMPopup Mnu2", "removeTool FMPopup Mnu3",
                                      "addTool FMPopup Mnu1 3 c.mdb true", "addTool FMPopup Mnu2 2 b.mdb false",
                                      "addTool FMPopup Mnu3 1 a.mdb false"}));
  EXPECT_EQ(window.toolCount(kRecentBand), 13);
}

TEST_F(ProjectLoading, TheListKeepsItsFiveNewestEntries) {
  for (int i = 1; i <= 12; ++i) addRecent("p" + std::to_string(i) + ".mdb");
  loader.RefreshRecentList();
  // The refresh also trims the stored list: of twelve entries, p8 to p12 remain, newest first.
  EXPECT_EQ(recentList(), (std::vector<std::string>{"p12.mdb", "p11.mdb", "p10.mdb", "p9.mdb", "p8.mdb"}));
  EXPECT_EQ(window.toolCount(kRecentBand), 5);
}

TEST_F(ProjectLoading, AnEmptyListLeavesTheBandAlone) {
  window.bands[kRecentBand].push_back({7, "Mnu1", "kept.mdb", true});
  loader.RefreshRecentList();
  // With no entries the old tool is not even removed, so the window sees no call at all.
  EXPECT_TRUE(window.calls().empty());
  EXPECT_EQ(window.toolCount(kRecentBand), 1);
}

TEST_F(ProjectLoading, TwoProcessesTrimTheListAtOnce) {
  ::testing::PeerProcess peer("VornCoreProjectPeer", {"trim", "40"});
  ASSERT_EQ(peer.answer(), "ready");
  // Both processes add and trim the same table during this loop, so neither may fail on rows the
  // other has just deleted.
  for (int i = 0; i < 40; ++i) {
    addRecent("own" + std::to_string(i) + ".mdb");
    loader.RefreshRecentList();
  }
  EXPECT_EQ(peer.answer(), "done");
  // A last refresh after the peer is done settles the list, since entries added late by either
  // side could still exceed five before it.
  loader.RefreshRecentList();
  EXPECT_EQ(recentList().size(), 5u);
}

TEST_F(ProjectLoading, SavedCopiesOfAnExperimentAreRemoved) {
  std::string a = project("a.mdb");
  engine.OpenDatabase(a)->Execute(
      "INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES ('P', 'E');");
  // The second row shares its project with the first, so the deletion has to match the experiment
  // name as well.
  engine.OpenDatabase(a)->Execute(
      "INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES ('P', 'F');");
  loader.LoadProject(a);
  loader.DeleteSavedExperiments("P", "E");
  auto rs =
      engine.OpenDatabase(a)->OpenRecordset("SELECT [cexperiment name] FROM tblSavedExperiment", dao::dbOpenSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields(0L)->Value().toString(), "F");
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
}

TEST_F(ProjectLoading, TemporaryPathsLieBesideTheFile) {
  std::string a = project("a.mdb");
  std::string temporary = TempPathBeside(a);
  EXPECT_EQ(stdfs::path(temporary).parent_path(), machineRootPath());
  // Only a name is handed out and no file is created. Being in the same folder, such a file can be
  // renamed over the original without crossing volumes.
  EXPECT_FALSE(stdfs::exists(temporary));
}

TEST(MergeDocExistStatus, FoldsAnswers) {
  // A -1 on either side wins, so 1 with -1 and -1 with 1 both give -1. A 0 gives way to the other
  // value, which is why 5 with 0 stays 5 and 0 with 1 becomes 1.
  struct Case {
    long current, accumulated, expected;
  } cases[] = {{5, 0, 5}, {0, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {0, -1, -1}, {1, 1, 1}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(MergeDocExistStatus(c.current, c.accumulated), c.expected);
}

}  // namespace
}  // namespace vorncore

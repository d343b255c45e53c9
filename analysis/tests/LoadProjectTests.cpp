// Opening project databases: the most-recent list, other spellings of one file, refused names
// and files that are no project databases.
#include <fstream>

#include "AnalysisTest.h"
#include "MostRecent.h"
#include "dao/Recordset.h"

namespace analysis::test {
namespace {

class LoadProjectTest : public AnalysisTest {
 protected:
  LoadProjectTest() {
    start();
    EXPECT_TRUE(started);
  }
};

TEST_F(LoadProjectTest, SixNewPathsLeaveTheFiveNewest) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 6; ++i) {
    paths.push_back(project("p" + std::to_string(i) + ".mdb"));
    EXPECT_TRUE(window->LoadProject(paths.back()));
  }
  EXPECT_EQ(mostRecent(), (std::vector<std::string>{paths[5], paths[4], paths[3], paths[2], paths[1]}));
  EXPECT_EQ(window->CurrentProject(), paths[5]);
}

TEST_F(LoadProjectTest, AnotherSpellingOrALinkOfAListedFileAddsNoRow) {
  const std::string path = project("data/listed.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  const std::string spelt = (root.path() / "data" / ".." / "data" / "listed.mdb").string();
  const auto link = root.path() / "link.mdb";
  std::filesystem::create_symlink(path, link);
  EXPECT_TRUE(window->LoadProject(spelt));
  EXPECT_TRUE(window->LoadProject(link.string()));
  EXPECT_EQ(mostRecent(), std::vector<std::string>{path});
  EXPECT_EQ(window->CurrentProject(), link.string());
}

TEST_F(LoadProjectTest, TwoFilesDifferingInCaseHaveARowEach) {
  const std::string lower = project("case.mdb");
  const std::string upper = project("CASE.mdb");
  ASSERT_TRUE(window->LoadProject(lower));
  ASSERT_TRUE(window->LoadProject(upper));
  EXPECT_EQ(mostRecent(), (std::vector<std::string>{upper, lower}));
}

TEST_F(LoadProjectTest, AVanishedListedFileIsComparedByItsText) {
  const std::string path = project("vanishing.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  std::filesystem::rename(path, path + ".moved");
  std::filesystem::copy_file(path + ".moved", path);
  ASSERT_TRUE(window->LoadProject(path));
  EXPECT_EQ(mostRecent(), std::vector<std::string>{path});
}

TEST_F(LoadProjectTest, AnEmptyPathOrACancelledDialogsTextTouchesNothing) {
  for (const char* path : {"", "*.MDB", "*.mdb"}) EXPECT_FALSE(window->LoadProject(path)) << path;
  EXPECT_TRUE(mostRecent().empty());
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(LoadProjectTest, AListWithoutProjectNamesIsReportedAndAnswersFalse) {
  auto db = window->state().programDb;
  auto lines = db->OpenRecordset("scofield");
  dialogs.expectMsgBox("", ui::vbOK);
  EXPECT_FALSE(ProjectInMostRecent(*lines, "/data/a.mdb"));
  EXPECT_EQ(dialogs.transcript().size(), 1u);
}

struct BadFile {
  const char* name;
  const char* content;
};

class NoProjectDatabase : public LoadProjectTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(NoProjectDatabase, IsReportedAndThePreviousProjectStays) {
  const std::string previous = project("previous.mdb");
  ASSERT_TRUE(window->LoadProject(previous));
  const auto bad = root.path() / GetParam().name;
  std::ofstream(bad) << GetParam().content;
  dialogs.expectMsgBox("Failure to load the project. The error was: ", ui::vbOK);
  EXPECT_FALSE(window->LoadProject(bad.string()));
  EXPECT_EQ(window->CurrentProject(), previous);
  EXPECT_EQ(getProperty(window->DocCtl1(), "DefaultDataDir").toString(), previous);
  EXPECT_EQ(mostRecent(), std::vector<std::string>{previous});
}

INSTANTIATE_TEST_SUITE_P(Files, NoProjectDatabase,
                         ::testing::Values(BadFile{"notes.mdb", "these are notes, not a database\n"},
                                           BadFile{"empty.mdb", ""}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, 5); });

}  // namespace
}  // namespace analysis::test

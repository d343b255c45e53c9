// Opening project databases: the most-recent list, other spellings of one file, refused names
// and files that are no project databases.
#include <sqlite3.h>
#include <unistd.h>

#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "AnalysisTest.h"
#include "MostRecent.h"
#include "dao/DBEngine.h"
#include "dao/Recordset.h"
#include "trace/Trace.h"

namespace analysis::test {
namespace {

// Reads the whole file in binary, so that two results can be compared byte for byte. A file that
// can't be opened gives an empty string.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LoadProjectTest : public AnalysisTest {
 protected:
  // Each test begins with a running main window. The check is an EXPECT because the ASSERT macros
  // return from the function, which a constructor doesn't allow.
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
  // The newest comes first, and the sixth path pushes out the oldest, p1.mdb.
  EXPECT_EQ(mostRecent(), (std::vector<std::string>{paths[5], paths[4], paths[3], paths[2], paths[1]}));
  EXPECT_EQ(window->CurrentProject(), paths[5]);
}

// The index's trace names each whole-file scan; the browser shows the project after one.
TEST_F(LoadProjectTest, OpeningAProjectIndexesItOnce) {
  const std::string first = project("first.mdb"), second = project("second.mdb");
  saveRawUnit(first, "Steel", "Run 1", 1, 0);
  saveRawUnit(second, "Brass", "Run 1", 1, 0);
  for (const std::string& path : {first, second}) {
    // A new sink for each project keeps the first project's scan out of the second one's count.
    trace::CaptureSink captured;
    ASSERT_TRUE(window->LoadProject(path));
    const auto lines = captured.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "MdbIndex: the whole of " + path), 1) << path;
    QTreeWidget* tree = window->findChild<QTreeWidget*>();
    ASSERT_TRUE(tree);
    // A single top-level item on the second pass shows that Brass has replaced Steel and wasn't
    // added below it.
    ASSERT_EQ(tree->topLevelItemCount(), 1) << path;
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), path == first ? "Project:Steel" : "Project:Brass");
  }
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(LoadProjectTest, AnotherSpellingOrALinkOfAListedFileAddsNoRow) {
  const std::string path = project("data/listed.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  // The text differs from the listed path, yet it leads through data/../data to the same file.
  const std::string spelt = (root.path() / "data" / ".." / "data" / "listed.mdb").string();
  const auto link = root.path() / "link.mdb";
  std::filesystem::create_symlink(path, link);
  EXPECT_TRUE(window->LoadProject(spelt));
  EXPECT_TRUE(window->LoadProject(link.string()));
  // The row keeps the spelling it was first listed under, while CurrentProject answers with the
  // path as last given, here the link's.
  EXPECT_EQ(mostRecent(), std::vector<std::string>{path});
  EXPECT_EQ(window->CurrentProject(), link.string());
}

// Needs a file system that distinguishes case, where the two names are two files. Comparing paths
// without regard to case would merge their rows.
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
  // The original file moves away and a copy takes its name, so the listed path now leads to a
  // different file. Its text is unchanged, and the list must still have one row.
  std::filesystem::rename(path, path + ".moved");
  std::filesystem::copy_file(path + ".moved", path);
  ASSERT_TRUE(window->LoadProject(path));
  EXPECT_EQ(mostRecent(), std::vector<std::string>{path});
}

TEST_F(LoadProjectTest, AnEmptyPathOrACancelledDialogsTextTouchesNothing) {
  // The patterns are what a file dialog's text holds when no file was chosen. They are turned down
  // with no message and no row in the list.
  for (const char* path : {"", "*.MDB", "*.mdb"}) EXPECT_FALSE(window->LoadProject(path)) << path;
  EXPECT_TRUE(mostRecent().empty());
  EXPECT_TRUE(dialogs.transcript().empty());
}

// The scofield table serves as a list that lacks the project names. The lookup must show one
// message and answer false, not let the error out.
TEST_F(LoadProjectTest, AListWithoutProjectNamesIsReportedAndAnswersFalse) {
  auto db = window->state().programDb;
  auto lines = db->OpenRecordset("scofield");
  dialogs.expectMsgBox("", ui::vbOK);
  EXPECT_FALSE(ProjectInMostRecent(*lines, "/data/a.mdb"));
  EXPECT_EQ(dialogs.transcript().size(), 1u);
}

// A project database nobody may write (immutable, so that not even the superuser may): one that
// is up to date opens; one that needs its upgrade says that it is read-only.
TEST_F(LoadProjectTest, AProjectThatCannotBeWrittenOpensOrSaysWhy) {
  const std::string current = project("current.mdb");
  ASSERT_TRUE(window->LoadProject(current)) << "brought up to date while it may be written";
  const std::string old = project("old.mdb");
  {
    // Older than the schema: without the relation of documents and their spectra.
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(old);
    // Dropping the relation makes the file need its upgrade, which has to write and so fails once
    // the file is immutable.
    db->Relations().Delete("TblDocDatasets");
    db->Close();
  }
  const std::string before = bytesOf(current);
  // Setting the flag takes privileges and a file system that supports it; where chattr fails, the
  // test is skipped.
  if (std::system(("chattr +i '" + current + "' '" + old + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system cannot make the file immutable";
  // The results are kept and checked only after the flag is cleared. An ASSERT returning before
  // that would leave files behind that can't be deleted.
  const bool opened = window->LoadProject(current);
  // The browser's one scan reports it.
  dialogs.expectMsgBox("Cannot update.  Database or object is read-only.", ui::vbOK);
  window->LoadProject(old);
  std::system(("chattr -i '" + current + "' '" + old + "'").c_str());
  EXPECT_TRUE(opened);
  EXPECT_EQ(bytesOf(current), before);
  EXPECT_EQ(dialogs.pending(), 0u);
}

// Long paths open; one too long for the most-recent list's field stays out of the list.
TEST_F(LoadProjectTest, ALongPathOpensAndOnlyTheListLeavesItOut) {
  const std::string listed = project("listed.mdb");
  ASSERT_TRUE(window->LoadProject(listed));
  for (std::size_t length : {279u, 300u, 500u}) {
    SCOPED_TRACE(length);
    auto folder = root.path() / ("long" + std::to_string(length));
    const std::string name = "/project.mdb";
    // Adds folders until the full path has exactly the wanted length. Each name is at most 200
    // characters, below the usual limit of 255 for one name, and the 1 taken off is the separator.
    // For 300 with a folder of 40, 247 are left, so 200 are added (241 in all); then 46 are left,
    // which makes 288, and the 12 of "/project.mdb" complete 300.
    while (folder.string().size() + name.size() < length) {
      const std::size_t left = length - name.size() - folder.string().size() - 1;
      folder /= std::string(std::min<std::size_t>(left, 200), 'd');
    }
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "project.mdb").string();
    ASSERT_EQ(path.size(), length);
    std::filesystem::copy_file(listed, path);
    EXPECT_TRUE(window->LoadProject(path)) << (dialogs.transcript().empty() ? "" : dialogs.transcript().back());
    EXPECT_EQ(window->CurrentProject(), path);
  }
  // Even the shortest of the three, 279 characters, is too long for the list, and leaving it out
  // raises no message.
  EXPECT_EQ(mostRecent(), std::vector<std::string>{listed});
  EXPECT_TRUE(dialogs.transcript().empty());
}

// A project database that lost one of its tables (beneath the database layer) names the table.
TEST_F(LoadProjectTest, AMissingTableIsNamed) {
  const std::string path = project("missing.mdb");
  sqlite3* db = nullptr;
  // A project database is an SQLite file, so the table can be dropped directly, without the
  // database layer taking part.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE RawDataSets", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  dialogs.expectMsgBox("cannot find the input table or query 'RawDataSets'", ui::vbOK);
  window->LoadProject(path);
  // A second scan would meet the missing table again and add another message to the transcript.
  EXPECT_EQ(dialogs.transcript().size(), 1u) << "the project is scanned once";
  EXPECT_EQ(dialogs.pending(), 0u);
}

// These are the suffixes SQLite gives its write-ahead log, shared memory and rollback journal. One
// of them beside a database after use suggests that a connection is still open.
bool besideIt(const std::string& path) {
  for (const char* log : {"-wal", "-shm", "-journal"})
    if (std::filesystem::exists(path + log)) return true;
  return false;
}

// A project refused on opening (a table missing beneath the database layer, the file cut short) is
// closed at once: nothing is left beside it while the program runs.
TEST_F(LoadProjectTest, ARefusedProjectIsClosedAtOnce) {
  const std::string missing = project("missing.mdb"), whole = project("whole.mdb");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(missing.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE RawDataSets", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string cut = (root.path() / "cut.mdb").string();
  const std::string bytes = bytesOf(whole);
  // The first third keeps the start of the database, its header included, but the pages after it
  // are gone.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  for (const std::string& path : {missing, cut}) {
    SCOPED_TRACE(path);
    // Nothing may lie beside the file beforehand, so whatever is found after the load was left by
    // the load.
    ASSERT_FALSE(besideIt(path));
    dialogs.expectMsgBox("", ui::vbOK);
    window->LoadProject(path);
    EXPECT_EQ(dialogs.pending(), 0u) << "refused with a message";
    EXPECT_FALSE(besideIt(path)) << "while the program runs";
  }
}

// A project nobody may write opens and leaves nothing beside it, while the program runs and after.
TEST_F(LoadProjectTest, AReadOnlyProjectLeavesNothingBesideIt) {
  const std::string path = project("readonly.mdb");
  ASSERT_TRUE(window->LoadProject(path)) << "brought up to date while it may be written";
  // Loading another project makes the program let go of the first, so its log files are gone
  // before it is made read-only.
  ASSERT_TRUE(window->LoadProject(project("other.mdb")));
  ASSERT_FALSE(besideIt(path));
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  bool immutable = false;
  // Permission bits don't stop the superuser, for whom access still reports the file as writable.
  // Only then is the immutable flag tried, and if that doesn't help either, the test is skipped.
  if (::access(path.c_str(), W_OK) == 0) immutable = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "the file stays writable";
  const std::string before = bytesOf(path);
  const bool opened = window->LoadProject(path);
  const bool beside = besideIt(path);
  // Destroying the window stands for the end of the program. Both looks beside the file are taken
  // before the flag is cleared, and the checks follow it, so a failure can't leave the file
  // immutable.
  window.reset();
  const bool besideAfter = besideIt(path);
  if (immutable) std::system(("chattr -i '" + path + "'").c_str());
  EXPECT_TRUE(opened);
  EXPECT_FALSE(beside) << "while the program runs";
  EXPECT_FALSE(besideAfter) << "after it ended";
  EXPECT_EQ(bytesOf(path), before);
  EXPECT_TRUE(dialogs.transcript().empty()) << (dialogs.transcript().empty() ? "" : dialogs.transcript().front());
}

// One file that LoadProject must refuse. A null content makes the test build the file with
// foreignDatabase; says need only occur somewhere in the message.
struct BadFile {
  const char* name;
  const char* content;  // else another program's SQLite database
  const char* says;     // the reason the message gives
};

// Another program's SQLite database, in its own journal mode.
void foreignDatabase(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // SQLite records write-ahead logging in the database header, so a program that switched this
  // file to it on opening would change its bytes. The byte comparison in the test would show that.
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('mine');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// LoadProjectTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class NoProjectDatabase : public LoadProjectTest, public ::testing::WithParamInterface<BadFile> {};

// The file is refused with a message that says why, and stays as it was, byte for byte.
TEST_P(NoProjectDatabase, IsReportedAndThePreviousProjectStays) {
  const std::string previous = project("previous.mdb");
  // Gives the window a project to fall back on. After the refusal the current project, the
  // document control's data folder and the most-recent list must all still name it.
  ASSERT_TRUE(window->LoadProject(previous));
  const auto bad = root.path() / GetParam().name;
  if (GetParam().content)
    std::ofstream(bad) << GetParam().content;
  else
    foreignDatabase(bad);
  const std::string before = bytesOf(bad);
  dialogs.expectMsgBox("Failure to load the project. The error was: ", ui::vbOK);
  EXPECT_FALSE(window->LoadProject(bad.string()));
  ASSERT_EQ(dialogs.transcript().size(), 1u);
  EXPECT_NE(dialogs.transcript()[0].find(GetParam().says), std::string::npos) << dialogs.transcript()[0];
  EXPECT_EQ(bytesOf(bad), before);
  for (const char* log : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(std::filesystem::exists(bad.string() + log)) << log;
  EXPECT_EQ(window->CurrentProject(), previous);
  EXPECT_EQ(getProperty(window->DocCtl1(), "DefaultDataDir").toString(), previous);
  EXPECT_EQ(mostRecent(), std::vector<std::string>{previous});
}

// The name generator takes the first five characters, giving notes, empty and forei. Test names
// may hold only letters, digits and underscores, so the dot has to stay out, and the shortened
// names must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Files, NoProjectDatabase,
    ::testing::Values(BadFile{"notes.mdb", "these are notes, not a database\n", "Unrecognized database format"},
                      BadFile{"empty.mdb", "", "cannot find the input table or query 'tbldbdesc'"},
                      BadFile{"foreign.mdb", nullptr, "cannot find the input table or query 'tbldbdesc'"}),
    [](const auto& info) { return std::string(info.param.name).substr(0, 5); });

}  // namespace
}  // namespace analysis::test

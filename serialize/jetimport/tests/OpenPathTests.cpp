// A Jet file where a program opens a database: asked once, converted, the original kept.
#include <algorithm>
#include <cstdlib>

#include "JetImportTestSupport.h"
#include "dao/DBEngine.h"
#include "dao/ForeignDatabase.h"
#include "dao/JetError.h"
#include "jetimport/WindowsDatabases.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "testing/PeerProcess.h"

namespace serialize::test {
namespace {

// Runs each test with the Windows database conversion hooked into the engine. The tests then go
// through the plain OpenDatabase and CompactDatabase calls that a program makes, and never call
// the conversion directly.
class OpenPathTest : public JetImportTest {
 protected:
  void SetUp() override {
    JetImportTest::SetUp();
    installWindowsDatabaseConversion();
  }
  // The handler belongs to the dao layer and not to the fixture, so it would outlive the test; an
  // empty one takes it out again.
  void TearDown() override { dao::setForeignDatabaseHandler({}); }

  // Turns the outcome of an open into one number to compare: 0 when the database opened and
  // closed, the engine's error number when there is one, and -1 for an exception that carries
  // none.
  long openError(const stdfs::path& path) {
    try {
      dao::DBEngine::instance().OpenDatabase(path.string())->Close();
    } catch (const std::exception& e) { return dao::jetErrorNumber(e) ? dao::jetErrorNumber(e) : -1; }
    return 0;
  }
};

TEST_F(OpenPathTest, KeptNameAndQuestion) {
  EXPECT_EQ(keptOriginalName("/data/Demo.mdb"), stdfs::path("/data/Demo (Windows).mdb"));
  EXPECT_EQ(
      conversionQuestion("/data/Demo.mdb"),
      "This database was made on Windows. Convert it for this system? The original is kept as Demo (Windows).mdb.");
}

TEST_F(OpenPathTest, AgreedConversionOpensUnderTheSameNameWithTheOriginalKeptBeside) {
  const stdfs::path project = fixture("nwind.mdb");
  // The checksum is taken before the first open, because afterwards the same path names the
  // converted file.
  const std::uint64_t original = checksum(project);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
  auto db = dao::DBEngine::instance().OpenDatabase(project.string());
  // The row count shows that data came across; the RawtblDoc check after it shows that the result
  // also has the document tables of this system.
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Orders", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 830);
  EXPECT_TRUE(db->TableDefs().find("RawtblDoc"));
  db->Close();
  EXPECT_EQ(checksum(keptOriginalName(project)), original);
  // The comparison covers the whole folder, so a working file left behind by the conversion would
  // fail it as well.
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"nwind (Windows).mdb", "nwind.mdb"}));
  // Once converted, the database opens without a question.
  dao::DBEngine::instance().OpenDatabase(project.string())->Close();
  EXPECT_EQ(dialogs.pending(), 0u);
  // Two opens but one recorded dialog: the second open found a database of this system and had
  // nothing to ask.
  EXPECT_EQ(dialogs.transcript().size(), 1u);
}

// Two ways to end without a conversion, both with the engine's unrecognised format error: the user
// says No, or says Yes and the file proves damaged. Checksum and folder listing are compared after
// each.
TEST_F(OpenPathTest, RefusedOrFailedConversionChangesNothingAndSaysWhy) {
  const stdfs::path project = fixture("DateTestDatabase.mdb");
  const std::uint64_t original = checksum(project);
  const auto names = folderNames();
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(conversionQuestion(project), ui::vbNo);
    EXPECT_EQ(openError(project), dao::jetUnrecognizedFormat);
  }
  EXPECT_EQ(checksum(project), original);
  EXPECT_EQ(folderNames(), names);

  // The bytes are read before the stream opens, since trunc empties the file. The stream is a
  // temporary that closes at the end of its statement, so the checksum below sees the shortened
  // file complete.
  const std::string whole = contents(project);
  std::ofstream(project, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 100);
  const std::uint64_t cut = checksum(project);
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
    // The expected text breaks off inside the bracket, which leaves the exact wording after "cut
    // short" open.
    dialogs.expectMsgBox(project.string() +
                             "\n\nThis database was made on Windows and could not be converted: the file "
                             "is damaged (the file is cut short",
                         ui::vbOK);
    // The user agreed this time, yet the caller gets the same error number as after a refusal;
    // only the second message box tells the two apart.
    EXPECT_EQ(openError(project), dao::jetUnrecognizedFormat);
  }
  EXPECT_EQ(checksum(project), cut);
  EXPECT_EQ(folderNames(), names);
}

TEST_F(OpenPathTest, CompactionOfAWindowsDatabaseAsksToo) {
  const stdfs::path project = fixture("DateTestDatabase.mdb");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
  // The source is still a Windows file here, so the question comes from CompactDatabase itself.
  // Opening the target afterwards asks nothing: the single expected dialog is already used up.
  dao::DBEngine::instance().CompactDatabase(project.string(), file("compacted.mdb").string());
  auto db = dao::DBEngine::instance().OpenDatabase(file("compacted.mdb").string());
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM DateTest", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 6);
}

// The program killed by strace at the `when`th of its `calls` in its conversion of the project (the
// links that name the converted file for the swap and keep the original, the rename that gives the
// converted file the project's name), the converted file then gone or not, and the project opened
// again.
struct KilledSwap {
  const char* name;
  const char* calls;
  int when;
  bool convertedGone;
  const char* told;  // the message of the next open
};

constexpr const char* links = "link,linkat";
constexpr const char* renames = "rename,renameat,renameat2";

// The rows follow the order of the swap. Killed at either link, the next open has to ask again;
// killed at the rename, both links exist and the swap can be finished, unless the converted file
// has vanished.
const KilledSwap killedSwaps[] = {
    {"BeforeTheConvertedFileIsNamed", links, 1, false, "Convert it for this system?"},
    {"BeforeTheOriginalIsKept", links, 2, false, "Convert it for this system?"},
    {"BeforeTheConvertedFileTakesTheName", renames, 1, false, "was interrupted; it has been finished now."},
    {"BeforeTheSwapWithTheConvertedFileGone", renames, 1, true, "was interrupted; it starts again."},
};

class KilledSwapTest : public OpenPathTest, public ::testing::WithParamInterface<KilledSwap> {};

// A second copy of this test program runs OpenPathChild under strace and dies in mid-swap. This
// process then opens the same project and checks the message, the rows, the kept original and the
// folder.
TEST_P(KilledSwapTest, TheNextOpenFinishesTheSwapOrStartsAgain) {
  const KilledSwap& kill = GetParam();
  const stdfs::path project = fixture("DateTestDatabase.mdb");
  const std::uint64_t original = checksum(project);
  const stdfs::path log = machineRootPath() / "trace" / "strace.log";
  // strace does not create the folder of its log file, so it has to exist beforehand.
  stdfs::create_directories(log.parent_path());
  // Resolved here, because inside the command /proc/self would name the shell or strace instead of
  // this test program.
  const std::string self = stdfs::read_symlink("/proc/self/exe").string();
  // For the second row the options become "-e trace=link,linkat -e
  // inject=link,linkat:signal=SIGKILL:when=2". The timeout ends a child that hangs.
  const std::string calls = kill.calls;
  ::testing::runCommand("TARNEX_JET_OPEN=" + quoted(project.string()) + " timeout -s KILL 180 strace -o " +
                        quoted(log.string()) + " -e trace=" + calls + " -e inject=" + calls +
                        ":signal=SIGKILL:when=" + std::to_string(kill.when) + " " + quoted(self) +
                        " --gtest_filter=OpenPathChild.OpensTheProject > /dev/null 2>&1");
  // Proves that the kill took place. Without it, a child that converted undisturbed or never
  // started would let the checks below test something else.
  EXPECT_NE(contents(log).find("+++ killed by SIGKILL +++"), std::string::npos) << contents(log);
  if (kill.convertedGone)
    for (const auto& name : folderNames())
      if (name.ends_with(".windows")) stdfs::remove(file(name));

  ui::ScriptedDialogs dialogs;
  // This compares pointers, not text: it works because the table rows use the constant `links`
  // itself. After a kill at a link the box is a question answered Yes; after one at the rename it
  // only informs and takes OK.
  dialogs.expectMsgBox(project.string() + "\n\n", kill.calls == links ? ui::vbYes : ui::vbOK);
  auto db = dao::DBEngine::instance().OpenDatabase(project.string());
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM DateTest", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 6);
  db->Close();
  ASSERT_FALSE(dialogs.transcript().empty());
  EXPECT_NE(dialogs.transcript()[0].find(kill.told), std::string::npos) << dialogs.transcript()[0];
  EXPECT_EQ(checksum(keptOriginalName(project)), original);
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"DateTestDatabase (Windows).mdb", "DateTestDatabase.mdb"}));
}

// The row's name becomes the last part of the test name, so it may hold only letters, digits and
// underscores, as in "BeforeTheOriginalIsKept".
INSTANTIATE_TEST_SUITE_P(EachStep, KilledSwapTest, ::testing::ValuesIn(killedSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// The killed program of the tests above: it opens the Windows database it is given, agreeing to
// convert it, in the machine root it inherits.
TEST(OpenPathChild, OpensTheProject) {
  const char* project = std::getenv("TARNEX_JET_OPEN");
  // In an ordinary run of the whole suite the variable is unset and the test is skipped.
  if (!project) GTEST_SKIP() << "runs as the killed program only";
  // A plain TEST has no fixture to install the handler, so the child does it itself.
  installWindowsDatabaseConversion();
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
  dao::DBEngine::instance().OpenDatabase(project)->Close();
}

}  // namespace
}  // namespace serialize::test

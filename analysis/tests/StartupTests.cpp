// The start-up of the main window: the detector key, the workgroup, the program database, the
// command line and a failing step, in process and as the program runs.
#include <sys/stat.h>

#include <fstream>

#include "AnalysisTest.h"
#include "dao/DBEngine.h"
#include "registry/Key.h"
#include "testing/PeerProcess.h"

namespace analysis::test {
namespace {

constexpr const char* kNotSetUp =
    "The system has not been properly set up.  Please use the Bootrig.exe to launch this program.  This program will "
    "exit.";

using StartupTest = AnalysisTest;

TEST_F(StartupTest, WithoutTheDetectorKeyOnlyTheMessageIsShown) {
  // The key has to go before start(), because the start-up looks for it there. The fixture's other
  // set-up stays in place, so the missing key alone causes the failure.
  registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")->deleteTree("Detector");
  dialogs.expectMsgBox(kNotSetUp, ui::vbOK);
  start();
  EXPECT_FALSE(started);
  // Neither the program database nor the workspace may be open afterwards: the check for the key
  // comes before both.
  EXPECT_FALSE(window->state().programDb);
  EXPECT_FALSE(window->state().securedWorkspace);
}

TEST_F(StartupTest, WithoutTheWorkgroupAccountTheProgramEnds) {
  std::filesystem::remove(programFolder() / "Veltrane.ini");
  // The expected text stops at the opening quote because the wording of the error itself follows
  // there and is not part of this test.
  dialogs.expectMsgBox("Could not create the administrative workspace.  The error was '", ui::vbOK);
  start();
  EXPECT_FALSE(started);
  EXPECT_FALSE(window->state().programDb);
}

// Mode 0644 lets group and others read the account file. The refusal must not repeat the password,
// so the one box shown is searched for it; the count is asserted first, since indexing an empty
// transcript would be undefined.
TEST_F(StartupTest, AnAccountOthersMayReadIsRefusedWithoutShowingIt) {
  ::chmod((programFolder() / "Veltrane.ini").c_str(), 0644);
  dialogs.expectMsgBox("Application aborting.", ui::vbOK);
  start();
  EXPECT_FALSE(started);
  ASSERT_EQ(dialogs.transcript().size(), 1u);
  EXPECT_EQ(dialogs.transcript()[0].find("s3cret"), std::string::npos) << dialogs.transcript()[0];
}

TEST_F(StartupTest, WithoutTheProgramDatabaseTheProgramEnds) {
  std::filesystem::remove(programFolder() / "programdb.mdb");
  dialogs.expectMsgBox("Could not open the administrative database.  Application aborting.", ui::vbOK);
  start();
  EXPECT_FALSE(started);
}

TEST_F(StartupTest, AnEmptyCommandLineLeavesNoProjectOpen) {
  auto& window = start();
  ASSERT_TRUE(started);
  EXPECT_EQ(window.windowTitle().toStdString(), "Data Analysis");
  EXPECT_EQ(getProperty(window.face(), "CurrentProject").toString(), "");
  // The method getpgraph and the property ViewCtl1 must both hand out the window's own view
  // control, so the pointers are compared, not just some equal state.
  EXPECT_EQ(callMethod(window.face(), "getpgraph").pdispVal, window.ViewCtl1());
  EXPECT_EQ(getProperty(window.face(), "ViewCtl1").pdispVal, window.ViewCtl1());
  EXPECT_EQ(window.StatusBar1().panelText(1).toStdString(), "Idle");
  EXPECT_GT(window.state().lines.size(), 0u);
  // A normal start shows no box at all, so any unexpected message fails here.
  EXPECT_EQ(dialogs.transcript().size(), 0u);
}

TEST_F(StartupTest, TheDocumentControlGetsTheWindowAndItsBoxesAreLocked) {
  auto& window = start();
  ASSERT_TRUE(started);
  EXPECT_EQ(getProperty(window.DocCtl1(), "DefaultDataDir").toString(), "");
  // The links checked below are read only after activation, which the test triggers by hand. Both
  // controls must then point to the same view control of the window.
  window.Form_Activate();
  EXPECT_EQ(getProperty(window.DocCtl1(), "miPlotwise").pdispVal, window.ViewCtl1());
  EXPECT_EQ(getProperty(window.Comptbl1(), "cdoc").pdispVal, window.ViewCtl1());
}

// Unlike the failures above, a wrong path on the command line costs only one box: the program
// still counts as started, with no project open.
TEST_F(StartupTest, AMissingFileIsReportedAndTheProgramRuns) {
  const std::string missing = (root.path() / "gone.mdb").string();
  dialogs.expectMsgBox("File not found: " + missing, ui::vbOK);
  auto& window = start(missing);
  EXPECT_TRUE(started);
  EXPECT_EQ(window.CurrentProject(), "");
}

TEST_F(StartupTest, APathWithBlanksIsOpened) {
  // Both the folder and the file name contain a blank, so a path cut at the first blank would
  // fail. The whole path must arrive in three places: the current project, the document control's
  // data folder and the front of the recent list.
  const std::string path = project("My Projects/first run.mdb");
  auto& window = start(path);
  ASSERT_TRUE(started);
  EXPECT_EQ(getProperty(window.face(), "CurrentProject").toString(), path);
  EXPECT_EQ(getProperty(window.DocCtl1(), "DefaultDataDir").toString(), path);
  EXPECT_EQ(mostRecent().front(), path);
}

TEST_F(StartupTest, AFailingStepIsShownAndEndsTheProgram) {
  {
    // The inner block ends the engine's life before start() opens the same database. The file
    // itself stays, so the start-up gets past opening it and fails at a later step, on the missing
    // table.
    dao::DBEngine engine;
    engine.OpenDatabase((programFolder() / "programdb.mdb").string())->TableDefs().Delete("scofield");
  }
  dialogs.expectMsgBox("An error occured trying to open the Data Analysis App.  The error was '", ui::vbOK);
  start();
  EXPECT_FALSE(started);
}

// The program itself, without a display: its boxes become trace lines.
class ProgramRun : public AnalysisTest {
 protected:
  // Runs the built program through a shell and returns its exit status and output. Both display
  // variables are unset and Qt draws offscreen, so no desktop is needed; 2>&1 adds the error
  // stream to the text searched. The arguments are pasted in unquoted, so a caller must quote
  // paths with blanks itself.
  std::pair<int, std::string> run(const std::string& arguments = {}) {
    return ::testing::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TARNEX_TRACE=1 '" +
                                 std::string(ANALYSIS_PROGRAM) + "' " + arguments + " 2>&1");
  }
};

TEST_F(ProgramRun, AFailingStartEndsWithStatusOne) {
  dao::DBEngine engine;
  engine.OpenDatabase((programFolder() / "programdb.mdb").string())->TableDefs().Delete("scofield");
  const auto [status, output] = run();
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("An error occured trying to open the Data Analysis App."), std::string::npos) << output;
}

// The in-process test searches only the box; this one searches everything the process writes,
// trace lines included.
TEST_F(ProgramRun, TheAccountNeverShowsInTheOutput) {
  ::chmod((programFolder() / "Veltrane.ini").c_str(), 0644);
  const auto [status, output] = run();
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("Could not create the administrative workspace."), std::string::npos) << output;
  EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
}

TEST_F(ProgramRun, WithoutTheDetectorKeyTheProgramEnds) {
  registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")->deleteTree("Detector");
  const auto [status, output] = run();
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("The system has not been properly set up."), std::string::npos) << output;
}

TEST_F(ProgramRun, AProjectOnTheCommandLineIsShownInAScreenshot) {
  const std::string path = project("with blanks/first run.mdb", true);
  const auto picture = root.path() / "window.png";
  // The inner single quotes keep the path with its blanks one argument for the shell.
  const auto [status, output] = run("'" + path + "' --screenshot '" + picture.string() + "'");
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(std::filesystem::exists(picture)) << output;
  // The recent list is read in the test's process, so the entry must have been stored by the
  // program and not just held in its memory.
  EXPECT_EQ(mostRecent().front(), path);
}

}  // namespace
}  // namespace analysis::test

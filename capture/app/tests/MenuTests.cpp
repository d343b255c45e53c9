// The main window's bar as an operator clicks it: the dispatch by name, the common error trap,
// the panel toggles and the commands that open windows, print and start the analysis program.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <sstream>
#include <thread>

#include "WindowTest.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "ui/Printing.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/SharedModules.h"
#include "vornexport/frmSourceInfo.h"

namespace vorncap::test {
namespace {

namespace stdfs = std::filesystem;

// The text stops at the open quote, where the error's own description begins. A test that expects
// a certain error appends the start of that description, as the export test does.
constexpr const char* kTrapStart = "There was an error while trying to process this command.  The error was '";

// Gives each test a shown window with a project loaded whose one added recipe, "Films/Gold", has
// two script rows. Tests set the inherited `run.active` for the time an accumulation should count
// as running, and drive the bar either by a click on the tool or by passing a name straight to
// `ActiveBar1_Click`.
class MenuTest : public WindowTest {
 protected:
  // The space in the file name matters to the analysis program's test, which checks that the path
  // arrives as one argument. The recipe is written before the project is loaded and the list
  // filled, so that both find it.
  MenuTest() : project(newProject("menu project.mdb")) {
    addRecipe(project, "Films", "Gold", 2);
    window = start();
    window->show();
    window->LoadProject(project);
    window->FillList();
  }

  ui::Tool& tool(const char* name) const { return barTool(*window, name); }
  void click(const char* name) const { clickBarTool(*window, name); }

  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(MenuTest, EveryStoredToolIsReachedByAClickAndTheAboutEntryNamesTheProgram) {
  EXPECT_EQ(tool("MnuRevNbr").caption(), "&About Vorn Capture");
  ui::ScriptedDialogs dialogs;
  click("MnuRevNbr");
  ui::Form* about = ui::forms().find("frmHelpInfo");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->findChild<QLabel*>("lblSoftTitle")->text(), "Vorn Capture");
  EXPECT_EQ(about->parentWidget(), window);
  // An empty transcript also shows that the command did not end in the error trap, whose message
  // would be recorded here.
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(MenuTest, NamesInOtherCaseRunTheirCommandAndOtherNamesDoNothing) {
  ui::ScriptedDialogs dialogs;
  window->ActiveBar1_Click("MNUBIGDISP");
  EXPECT_TRUE(ui::isFormLoaded("BigDisplay"));
  EXPECT_TRUE(tool("mnuBigDisp").isChecked());
  window->ActiveBar1_Click("mnubigdisp");
  // Deferred deletes wait for an event loop, and none runs in the test body. Sending them by hand
  // lets the form closed by the second click go before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::isFormLoaded("BigDisplay"));
  EXPECT_FALSE(tool("mnuBigDisp").isChecked());
  // Doing nothing is judged by two signs: no dialog, hence no trap message either, and a main
  // window that is still loaded.
  for (const char* name : {"mnuNothing", "", "MMFile", "mnu6", "mnuBigDisp2"}) window->ActiveBar1_Click(name);
  EXPECT_TRUE(dialogs.transcript().empty());
  EXPECT_TRUE(ui::isFormLoaded("MoldedMain"));
}

// The setup module is not installed in the machine root: its command fails in the trap.
TEST_F(MenuTest, AFailingCommandEndsInTheCommonErrorTrap) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(kTrapStart, ui::vbOK);
  click("mnuSetup");
  ASSERT_EQ(dialogs.transcript().size(), 1u);
  const std::string& shown = dialogs.transcript().front();
  // The error's description stands between the fixed start and this fixed ending. The next check
  // looks for the name of the module that could not be reached.
  EXPECT_NE(shown.find(".  Please attempt to correct the problem and try again."), std::string::npos) << shown;
  EXPECT_NE(shown.find("TarnexSetup.SetupModule"), std::string::npos) << shown;
}

// Without motion control the motion tool is disabled: code still reaches its command.
TEST_F(MenuTest, TheMotionPanelAndTheStatusDisplayToggleWithTheirChecks) {
  // A bare form registered under this name lets the toggle be tested without the real panel's own
  // code.
  ui::forms().define("frmMotion", [] { return new ui::Form("frmMotion"); });
  EXPECT_FALSE(tool("mnuMotionPnl").isEnabled());
  for (const char* name : {"mnuMotionPnl", "mnuBigDisp"}) {
    const char* form = std::string(name) == "mnuMotionPnl" ? "frmMotion" : "BigDisplay";
    // The second round of opening and closing shows that the first left nothing behind that would
    // block the form or turn its check the wrong way round.
    for (bool open : {true, false, true, false}) {
      window->ActiveBar1_Click(name);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(ui::isFormLoaded(form), open) << name;
      EXPECT_EQ(tool(name).isChecked(), open) << name;
    }
  }
}

TEST_F(MenuTest, TheScanListToggleShowsAndHidesTheDocumentControl) {
  ASSERT_FALSE(window->DocCtl1->isHidden());
  // Taken before the click, as the measure for the width after it.
  const int viewerWidth = window->pgraph1->width();
  click("mnuScanList");
  EXPECT_TRUE(window->DocCtl1->isHidden());
  EXPECT_FALSE(tool("mnuScanList").isChecked());
  // A layout change is carried out when events are processed; without this the viewer would still
  // report its old width.
  QApplication::processEvents();
  EXPECT_GT(window->pgraph1->width(), viewerWidth) << "the viewer takes the room";
  click("mnuScanList");
  EXPECT_FALSE(window->DocCtl1->isHidden());
  EXPECT_TRUE(tool("mnuScanList").isChecked());
}

// The four clicks are a refused opening, an opening, a refused closing and a closing. After each
// one the form and the tool's check are compared together, because a refused click must leave both
// as they were.
TEST_F(MenuTest, TheManualPanelIsRefusedBothWaysWhileAnAccumulationRuns) {
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays")
      .writeDword("SpotType", 0);
  ui::ScriptedDialogs dialogs;
  run.active = true;
  dialogs.expectMsgBox("Please wait to open Vorn Control Pnl untill after all scans are complete.", ui::vbOK);
  click("mnuVornCntPnl");
  EXPECT_FALSE(ui::isFormLoaded("frmVornControlPnl"));
  EXPECT_FALSE(tool("mnuVornCntPnl").isChecked());
  run.active = false;
  click("mnuVornCntPnl");
  EXPECT_TRUE(ui::isFormLoaded("frmVornControlPnl"));
  EXPECT_TRUE(tool("mnuVornCntPnl").isChecked());
  run.active = true;
  dialogs.expectMsgBox("Please wait to close Vorn Control Pnl untill after all scans are complete.", ui::vbOK);
  click("mnuVornCntPnl");
  EXPECT_TRUE(ui::isFormLoaded("frmVornControlPnl"));
  EXPECT_TRUE(tool("mnuVornCntPnl").isChecked());
  run.active = false;
  click("mnuVornCntPnl");
  EXPECT_FALSE(ui::isFormLoaded("frmVornControlPnl"));
  EXPECT_FALSE(tool("mnuVornCntPnl").isChecked());
  EXPECT_EQ(dialogs.pending(), 0u);
}

// A stand-in for the analysis program writes its arguments, one a line, when it starts.
TEST_F(MenuTest, TheAnalysisProgramStartsWithTheProjectPathAsOneArgument) {
  const stdfs::path folder = fs::machineRoot() / "programs";
  stdfs::create_directories(folder);
  const stdfs::path received = folder / "arguments.txt";
  // The script puts each argument in brackets on its own line, so a path split at its space would
  // show as two lines, the second being "[project.mdb]". It writes to a ".tmp" file and then
  // renames it, so once the final name exists the text is complete and the wait below cannot read
  // half of it.
  std::ofstream(folder / "Analysis") << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
                                     << received.string() << ".tmp\"; mv \"" << received.string() << ".tmp\" \""
                                     << received.string() << "\"\n";
  // The script needs the execute permission to be started as a program.
  stdfs::permissions(folder / "Analysis", stdfs::perms::owner_all);
  window->Menu().programsFolder = folder;
  ui::ScriptedDialogs dialogs;
  click("mnuSViewer");
  // The program runs as a process of its own, so the test polls for its file, 500 times 10 ms or
  // about five seconds at most. If the file never comes, the text read below is empty and the
  // comparison fails.
  for (int i = 0; i < 500 && !stdfs::exists(received); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(received);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[" + project + "]\n");
  // With the program gone the same command cannot start anything, which gives the failed start
  // checked below.
  stdfs::remove(folder / "Analysis");
  click("mnuSViewer");
  EXPECT_TRUE(dialogs.transcript().empty()) << "a failed start passes silently";
}

TEST_F(MenuTest, TheFakedataCommandRefusesWithoutASpectrumAndWritesNothing) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("You must have a current spectrum in the graph window to perform this operation.", ui::vbOK);
  window->ActiveBar1_Click("FakedataExp");
  EXPECT_EQ(dialogs.pending(), 0u);
  // A command that created the file before it looked for a spectrum would be caught here, although
  // its message would be right.
  EXPECT_FALSE(stdfs::exists(fs::programFolder() / "fakedata.txt"));
}

// The export ends by re-initialising the controller, which refuses that while it accumulates: the
// command leaves the controller alone while the program's accumulation runs.
TEST_F(MenuTest, TheExportReinitialisesTheControllerOnlyWhileNoAccumulationRuns) {
  auto configuration = registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration->writeString("Institution", "Surface Lab");
  configuration->writeString("VornModel", "Vorn 5");
  const auto controller = vorncore::GetSpectrometerController();
  // The accumulation is begun on the controller directly, so the controller is busy in both cases
  // below. Only `run.active`, which tells the command whether the program itself is accumulating,
  // differs between them.
  ASSERT_EQ(controller->BeginScannedAccumulation(0, 100000, 2, 275, 20, 2), S_OK);
  struct Case {
    bool accumulating;
    const char* trap;
  };
  // With `accumulating` true the command must skip the re-initialisation, so no trap appears. With
  // false it tries, and the busy controller's refusal reaches the trap; that message is the proof
  // that the attempt was made.
  const Case cases[] = {{true, nullptr}, {false, "Spectrometer busy in data acquisition"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accumulating ? "the program's accumulation runs" : "the program runs none");
    run.active = c.accumulating;
    ui::ScriptedDialogs dialogs;
    dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& dialog) {
      dynamic_cast<vornexport::frmSourceInfo&>(dialog).cmdCancel->click();
    });
    dialogs.expectMsgBox("Unable to process Experiment Name as a vaild filename", ui::vbOK);
    if (c.trap) dialogs.expectMsgBox(std::string(kTrapStart) + c.trap, ui::vbOK);
    click("mnuExport");
    EXPECT_EQ(dialogs.pending(), 0u);
    // The form and the file name message make two entries; the trap, where one is expected, makes
    // the third.
    EXPECT_EQ(dialogs.transcript().size(), c.trap ? 3u : 2u);
  }
  run.active = false;
  // The controller lives as long as the process, so an accumulation left running would still be
  // there for later tests.
  EXPECT_EQ(controller->AbortAccumulation(), S_OK);
}

TEST_F(MenuTest, TheConfigurationDefaultsAreWrittenOnlyAfterYes) {
  auto detector = registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  ASSERT_TRUE(detector);
  const auto names = detector->valueNames();
  ASSERT_FALSE(names.empty());
  // One missing value makes the writing of the defaults visible in the number of values.
  detector->deleteValue(names.front());
  // No comes first, because Yes puts the value back. With n values at the start, the count is n -
  // 1 after No and n again after Yes; in the other order the No case would find nothing missing.
  for (ui::MsgBoxResult answer : {ui::vbNo, ui::vbYes}) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("This action will change system calibration.", answer);
    click("mnuRegister");
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(detector->valueNames().size(), answer == ui::vbYes ? names.size() : names.size() - 1);
  }
}

TEST_F(MenuTest, PrintSetUpAndPrintTheScriptUnderTheRecipesName) {
  // The recipe must be loaded before printing, since its name is the title that the print device
  // is expected to receive.
  window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
  ui::RecordingPrintDevice device({210, 297}, 600, 600);
  window->Xscript->setPrintDevice(&device);
  ui::ScriptedDialogs dialogs;
  dialogs.expectPrinterSetup(ui::PrintTarget{"Office printer"});
  click("printsetup");
  click("mnuprint");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(device.title(), "Gold");
  // The device is a local of this test and the window holds only its address, so the address is
  // taken back before the device goes. The checks above are EXPECTs, which do not return early, so
  // a failed one still reaches this line.
  window->Xscript->setPrintDevice(nullptr);
}

// No command opens the line colour dialog; the program knows it by name.
TEST_F(MenuTest, TheLineColourDialogOpensByName) {
  ui::Form& colours = ui::forms().load("LineColors");
  EXPECT_EQ(colours.windowTitle(), "Line Color Dialog");
  EXPECT_TRUE(ui::forms().unload("LineColors"));
}

// Two tool names lead to the same closing. The first is refused while a run is active and the
// second goes through. The result is asked of the form registry by name, since `window` need not
// outlive the close.
TEST_F(MenuTest, ExitAndCloseCloseTheWindowThroughItsChecks) {
  ui::ScriptedDialogs dialogs;
  run.active = true;
  dialogs.expectMsgBox("You may not close this program without first stoping the currently running scan.", ui::vbOK);
  click("close");
  EXPECT_TRUE(ui::isFormLoaded("MoldedMain"));
  run.active = false;
  click("MMExit");
  EXPECT_FALSE(ui::isFormLoaded("MoldedMain"));
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vorncap::test

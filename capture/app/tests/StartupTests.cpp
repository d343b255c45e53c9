/*
 * Starts the main window on a prepared machine root and checks what the start-up leaves in the
 * window, the registry, the databases and the spectrometer controller. A test arranges registry
 * values, files and dialog answers first, then calls start(), which returns the window, or null
 * when the start-up ends early. The set-up check comes before the recovery question. A refused or
 * failed recovery still lets the window open, whereas a missing program database or an empty
 * cross-section table does not. Tests that start more than once delete the earlier window before
 * the next start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

#include "WindowTest.h"
#include "com/ConnectionPoint.h"
#include "interfaces/VornViewer.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "viewer/RecoveryFile.h"
#include "vorncore/SharedModules.h"
#include "vorndialogs/frmSetUpMotors.h"

namespace vorncap::test {
namespace {

constexpr const char* kConfiguration = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// Creating the key again opens the existing one, so a value written through one call can be read
// back through another.
registry::Key configuration() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration); }

class StartupTest : public WindowTest {
 protected:
  // Picks the recent-project entries out of the band by their Mnu prefix and keeps the band's
  // order. The comparison is case-sensitive, Qt's default, so a name beginning with mnu is not
  // counted.
  std::vector<ui::Tool*> recentTools(MoldedMain& window) const {
    std::vector<ui::Tool*> tools;
    for (ui::Tool* tool : window.ActiveBar1->band("FMPopup")->tools())
      if (tool->name().startsWith("Mnu")) tools.push_back(tool);
    return tools;
  }
};

TEST_F(StartupTest, WithoutTheDetectorKeyOnlyTheSetUpMessageShows) {
  configuration().deleteTree("Detector");
  // A recovery file is present as well, so a transcript of just one box shows that the start-up
  // ended before the recovery question.
  viewer::writeRecoveryFile({"x.mdb", 1, {1, 2}});
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("The system has not been properly set up.  Please use the Bootrig.exe to launch this program.",
                       ui::vbOK);
  EXPECT_EQ(start(), nullptr);
  EXPECT_EQ(dialogs.transcript().size(), 1u);
  // The start-up must also end before the program database is opened.
  EXPECT_FALSE(databases.ProgramDb);
}

TEST_F(StartupTest, AFirstStartRestsWithoutAScriptAndShowsTheOperator) {
  ui::ScriptedDialogs dialogs;
  MoldedMain* window = start();
  ASSERT_NE(window, nullptr);
  // No box was queued, and none may have been shown: a start with nothing stored asks the operator
  // nothing.
  EXPECT_TRUE(dialogs.transcript().empty());
  EXPECT_EQ(window->windowTitle(), "Vorn Capture");
  EXPECT_EQ(window->MainWindowState(), "NoScript");
  EXPECT_TRUE(window->Xscript->isHidden());
  EXPECT_TRUE(window->RunBtn->isHidden());
  // The operator shown is the account name of the process's effective user.
  EXPECT_EQ(window->UserTxt(), getpwuid(geteuid())->pw_name);
  EXPECT_EQ(window->AppPath(), fs::programFolder().string());
  EXPECT_EQ(window->CurrentProject(), "");
  // Read again through the window's dispatch interface, which must report the same folder as the
  // direct call.
  EXPECT_EQ(com::getProperty(window->dispatch(), "AppPath").toString(), fs::programFolder().string());
  EXPECT_FALSE(window->MotionInstalled());
  const auto panels = window->ActiveBar1->band("ViewPopup")->tool("mnuMotionPnl");
  EXPECT_FALSE(panels->isEnabled());
  EXPECT_TRUE(recentTools(*window).empty());
  EXPECT_GT(window->ScofieldRows().isArray() ? 1 : 0, 0);
  EXPECT_EQ(com::getProperty(window->GetPgraph(), "AppDir").toString(), fs::programFolder().string());
}

// At start, and after every status of the document control, as a depth profile's cycle.
TEST_F(StartupTest, SimulatedBoardsAreNamedInTheStatusBar) {
  // The case without simulation runs first: the Boards value written in the second pass stays in
  // the registry and would mark a later start as simulated.
  for (const bool simulated : {false, true}) {
    auto parameters =
        registry::Key::create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters");
    if (simulated) parameters.writeString("Boards", "simulated");
    MoldedMain* window = start();
    ASSERT_NE(window, nullptr);
    const QString notice = simulated ? "The instrument is simulated" : "";
    EXPECT_EQ(window->StatusBar1->panelText(5), notice) << simulated;
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(com::ComPtr<IDispatch>(window->DocCtl1->control())
                  .query<IConnectionPointContainer>()
                  ->FindConnectionPoint(DIID___DocCtl, point.out()));
    // The control's own event source is fetched so that the test can raise a status as the control
    // does. The panel is checked straight after the call, so the window has to handle the event
    // within it.
    auto& documents = dynamic_cast<com::ConnectionPoint&>(*point);
    for (const char* status : {"Cycle:2", ""}) {
      com::Bstr text(status);
      BSTR message = text.get();
      __DocCtlFire::DocStatus(documents, &message);
      // An empty status falls back to the notice, and a text is joined to it: Cycle:2 becomes
      // "Cycle:2; The instrument is simulated" with simulated boards and stays Cycle:2 without
      // them.
      const QString shown = !*status ? notice : simulated ? QString(status) + "; " + notice : QString(status);
      EXPECT_EQ(window->StatusBar1->panelText(5), shown) << simulated;
    }
    EXPECT_EQ(window->StatusBar1->panelText(1), "Idle");
    delete window;
    // No event loop runs here, so objects waiting for a deferred delete are destroyed explicitly
    // before the next window is made.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The controller is left with a dwell of 100 ms and the ion gun not etching. Its parts are held
// only while they are used.
TEST_F(StartupTest, TheControllerStartsWithItsDwellAndNoEtching) {
  auto spectrometer = vorncore::GetSpectrometerController();
  // The part that the method returns sits in a temporary Variant, which C++ keeps until the end of
  // the full expression. That is long enough for the property call, and the helper holds nothing
  // afterwards.
  const auto put = [&](const char* part, const char* name, const com::Variant& value) {
    com::putProperty(com::callMethod(spectrometer.get(), part).pdispVal, name, value);
  };
  const auto get = [&](const char* part, const char* name) {
    return com::getProperty(com::callMethod(spectrometer.get(), part).pdispVal, name);
  };
  // Values unlike the expected ones are stored first and confirmed below, so a dwell of 100 and a
  // gun that is not etching have to come from the start-up.
  put("GetDetector", "DwellTime", com::Variant(LONG{500}));
  put("GetIonGun", "IsEtching", com::Variant(true));
  ASSERT_EQ(get("GetDetector", "DwellTime").toLong(), 500);
  ASSERT_TRUE(get("GetIonGun", "IsEtching").toBool());
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(get("GetDetector", "DwellTime").toLong(), 100);
  EXPECT_FALSE(get("GetIonGun", "IsEtching").toBool());
}

TEST_F(StartupTest, TheRecentListIsTrimmedAndOffered) {
  addRecentEntries(7);
  MoldedMain* window = start();
  ASSERT_NE(window, nullptr);
  const auto tools = recentTools(*window);
  // Seven entries are cut to five, running from p7 down to p3. The size is asserted because the
  // lines below index up to 4. The group mark sits on the first entry and not on the second.
  ASSERT_EQ(tools.size(), 5u);
  EXPECT_EQ(tools[0]->name(), "Mnu1");
  EXPECT_EQ(tools[0]->caption(), "/data/p7.mdb");
  EXPECT_EQ(tools[4]->caption(), "/data/p3.mdb");
  EXPECT_EQ(tools[0]->groupMark(), 1);
  EXPECT_EQ(tools[1]->groupMark(), 0);
}

// The values are written to the registry before the start, and setUp tells whether the motor form
// must appear. storedType is the spelling expected in the registry afterwards, and panelAvailable
// covers both the installed flag and the menu item.
struct MotionCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> values;
  bool setUp;
  const char* storedType;
  bool panelAvailable;
};

TEST_F(StartupTest, TheMotionConfigurationIsCheckedAndCompleted) {
  // A known type in other letter case is accepted without the form but stored as 6K4, while a
  // missing or unknown one brings the form up. None is a valid choice that leaves the motion panel
  // disabled.
  const MotionCase cases[] = {
      {"missing", {}, true, "6K4", true},
      {"6k4", {{"InterfaceType", "6k4"}, {"AxisX", "1"}}, false, "6K4", true},
      {"bogus", {{"InterfaceType", "bogus"}}, true, "6K4", true},
      {"None", {{"InterfaceType", "None"}}, false, "None", false},
  };
  for (const auto& c : cases) {
    // Only the type is cleared between cases; AxisX stays as an earlier case left it.
    configuration().deleteValue("InterfaceType");
    for (const auto& [name, value] : c.values) configuration().writeString(name, value);
    ui::ScriptedDialogs dialogs;
    if (c.setUp) {
      // The callback answers the form while it is shown: the type and the X axis are chosen before
      // cmbEnter is clicked, so that the click finds both set.
      dialogs.expectForm("frmSetUpMotors", [](ui::ModalDialog& shown) {
        auto& dialog = dynamic_cast<vorndialogs::frmSetUpMotors&>(shown);
        dialog.opt6K4->click();
        dialog.chkX->setChecked(true);
        dialog.cmbEnter->click();
      });
    }
    MoldedMain* window = start();
    ASSERT_NE(window, nullptr) << c.name;
    EXPECT_EQ(dialogs.pending(), 0u) << c.name;
    EXPECT_EQ(configuration().readString("InterfaceType"), c.storedType) << c.name;
    EXPECT_EQ(window->MotionInterfaceType(), c.storedType) << c.name;
    EXPECT_EQ(window->MotionInstalled(), c.panelAvailable) << c.name;
    EXPECT_EQ(window->ActiveBar1->band("ViewPopup")->tool("mnuMotionPnl")->isEnabled(), c.panelAvailable) << c.name;
    // The axis is checked only where motion is available, so the None case passes here whatever
    // AxisX holds.
    EXPECT_TRUE(!c.panelAvailable || window->AxisXInstalled()) << c.name;
    delete window;
  }
}

TEST_F(StartupTest, ADeclinedRecoveryErasesTheFileAndGoesOn) {
  // No project x.mdb is created: after a refusal the file is erased whatever it names.
  viewer::writeRecoveryFile({"x.mdb", 1, {1, 2}});
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Would you like to attempt a recovery", ui::vbNo)
      .expectMsgBox("The save file is being erased.", ui::vbOK);
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(viewer::recoveryFilePath()));
}

TEST_F(StartupTest, AFailedRecoveryKeepsTheFileAsideAndGoesOn) {
  // The project it names is not created, so the restore has to fail, yet start() must still return
  // a window.
  viewer::writeRecoveryFile({"missing.mdb", 1, {1, 2}});
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Would you like to attempt a recovery", ui::vbYes)
      .expectMsgBox("An error occured trying to save the Vorn save file", ui::vbOK);
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(viewer::recoveryFilePath()));
  EXPECT_TRUE(std::filesystem::exists(fs::programFolder() / "vorn.save.unrestored"));
}

TEST_F(StartupTest, AMissingProgramDatabaseEndsTheStartUp) {
  std::filesystem::remove(fs::programFolder() / "programdb.mdb");
  ui::ScriptedDialogs dialogs;
  // The viewer reads the file by itself when it is made.
  dialogs.expectMsgBox("Could not open the administrative database.", ui::vbOK)
      .expectMsgBox("An error occured during the program load.  The error was: ", ui::vbOK);
  EXPECT_EQ(start(), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(StartupTest, AnEmptyCrossSectionTableEndsTheStartUp) {
  {
    // The inner block lets go of the database before start() uses the same file. The file can
    // still be opened, so the box about the administrative database is not expected, just the load
    // error.
    auto db = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    db->Execute("DELETE FROM scofield");
  }
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("An error occured during the program load.  The error was: ", ui::vbOK);
  EXPECT_EQ(start(), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(StartupTest, AWorkingCopyIsShownAtStart) {
  const std::string project = newProject("demo.mdb");
  addRecipe(project, "Films", "Gold", 2);
  MoldedMain* window = start();
  ASSERT_NE(window, nullptr);
  window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
  // The first window served to leave a working copy behind. Deleting it and resetting the
  // databases lets go of the first run's objects, so the project and recipe shown by the second
  // start have to come from what was stored.
  delete window;
  databases = {};
  ui::ScriptedDialogs dialogs;
  window = start();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
  EXPECT_EQ(window->CurrentProject(), project);
  EXPECT_EQ(window->Experimentname(), "Gold");
  EXPECT_FALSE(window->Xscript->isHidden());
}

}  // namespace
}  // namespace vorncap::test

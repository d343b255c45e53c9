/*
 * Checks the viewer's start-up against program databases and a workgroup account set up for each
 * test. install() puts these in place and load() plays the host, calling readProperties() with a
 * bag of saved values. That call opens the workspace, reads the colours and links the registered
 * peers, so install() has to come before it unless a failure is wanted. Later tests create the
 * control by its ProgID inside a ControlHost, which does the loading and saving itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "ViewerTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "fs/MachineRoot.h"
#include "ui/HostedControls.h"
#include "serializetesting/TestWorkgroup.h"

namespace viewer::test {
namespace {

// An installation: the delivered program database, the workgroup account and its file.
class ProgramDatabaseTest : public ViewerTest {
 protected:
  ProgramDatabaseTest() : viewer(makeViewer()) {}

  void install(bool withAccount = true) {
    serialize::installProgramDatabases(TARNEX_DATABASES);
    // Leaving out the account gives the failure tests a program database that no workspace can be
    // opened for.
    if (!withAccount) return;
    ASSERT_TRUE(serialize::test::installTestWorkgroup("viewer", "pw"));
  }
  ViewCtlObject& object() { return *static_cast<ViewCtlObject*>(viewer.get()); }
  void load(std::map<std::string, Variant> bag = {}) {
    // A name missing from the bag yields the control's own fallback, as for a control that was
    // never saved. The lookup here is case-sensitive.
    object().readProperties([&](std::string_view name, const Variant& fallback) {
      auto found = bag.find(std::string(name));
      return found == bag.end() ? fallback : found->second;
    });
  }

  com::ComPtr<_ViewCtl> viewer;
};

TEST_F(ProgramDatabaseTest, LoadingReadsTheDeliveredRows) {
  install();
  // Values unlike the delivered ones are set first, so that 65535 and 255 can only come from the
  // load.
  globals().lineColours = {1, 2};
  load({{"DBPath", Variant("/data/p.mdb")}});
  EXPECT_EQ(globals().lineColours.background, 65535);
  EXPECT_EQ(globals().lineColours.peak, 255);
  EXPECT_EQ(getProperty(viewer.get(), "AppDir").toString(), fs::programFolder().string());
  const Variant scofield = getProperty(viewer.get(), "scofield");
  ASSERT_TRUE(scofield.isArray());
  com::SafeArray rows(scofield.parray);
  EXPECT_EQ(rows.count(1), 9);
  EXPECT_GT(rows.count(2), 100);
  // The wrapper was given the array that the Variant still owns. Detaching leaves the Variant as
  // the one owner, since otherwise both would free it.
  rows.Detach();
  std::map<std::string, Variant> kept;
  object().writeProperties([&](std::string_view name, const Variant& value) { kept[std::string(name)] = value; });
  EXPECT_EQ(kept["DBPath"].toString(), "/data/p.mdb");
}

TEST_F(ProgramDatabaseTest, WithoutWorkgroupAccountTheLoadFails) {
  install(false);
  dialogs.expectMsgBox("Could not create the administrative workspace.", ui::vbOK);
  try {
    load();
    ADD_FAILURE() << "loaded";
  } catch (const com::ComError& error) {
    EXPECT_NE(error.description().find("Application aborting."), std::string::npos);
    // The account's password must not show up in the error text.
    EXPECT_EQ(error.description().find("pw"), std::string::npos);
  }
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ProgramDatabaseTest, WithoutProgramDatabaseTheLoadFails) {
  install();
  // The account is in place here, so the workspace opens and the load fails one step later, with a
  // different message.
  std::filesystem::remove(fs::programFolder() / "programdb.mdb");
  dialogs.expectMsgBox("Could not open the administrative database.  Application aborting.", ui::vbOK);
  EXPECT_THROW(load(), com::ComError);
}

TEST_F(ProgramDatabaseTest, InstInitTakesDefaultsForAnEmptyTable) {
  install();
  auto database = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  // The Variant is passed by reference below and has to outlive both calls.
  Variant db(static_cast<IDispatch*>(dao::automationOf(database).get()));
  database->Execute("UPDATE tblSystemOptions SET BackGroundColor = 100, PeakColor = 200");
  callMethod(viewer.get(), "instInit", {Variant::byRef(&db)});
  EXPECT_EQ(globals().lineColours.background, 100);
  EXPECT_EQ(globals().lineColours.peak, 200);
  // With the row gone, the colours must go to the defaults and not stay at 100 and 200 from the
  // call before.
  database->Execute("DELETE FROM tblSystemOptions");
  callMethod(viewer.get(), "instInit", {Variant::byRef(&db)});
  EXPECT_EQ(globals().lineColours.background, 65535);
  EXPECT_EQ(globals().lineColours.peak, 255);
}

TEST_F(ProgramDatabaseTest, LoadColorsRepeatsTheTwentyFiveFields) {
  install();
  load();
  callMethod(viewer.get(), "loadcolors");
  const ColourTable& table = object().colourTable();
  EXPECT_EQ(table[1], 16711680);
  EXPECT_EQ(table[2], 255);
  EXPECT_EQ(table[25], 12615680);
  EXPECT_EQ(table[26], 16711680);
  // For 127 the index is 126 % 25 + 1 = 2, so the entry equals table[2], which is 255. Likewise 26
  // leads back to 1.
  EXPECT_EQ(table[127], table[(127 - 1) % 25 + 1]);
}

}  // namespace
}  // namespace viewer::test

namespace viewer::test {
namespace {

TEST_F(ProgramDatabaseTest, HostedByProgIdInAHostWindow) {
  install();
  // The bag is shared with the host and outlives it, so the saved value can be read after the
  // window is gone.
  auto bag = std::make_shared<ui::PropertyBag>();
  bag->write("DBPath", Variant("/data/first.mdb"));
  {
    QWidget window;
    window.resize(800, 600);
    // The window owns the host through Qt's parent relation and destroys it at the end of the
    // inner block. The host writes the control's properties to the bag by then.
    auto* host = new ui::ControlHost("VornViewer.ViewCtl", bag, &window);
    host->resize(700, 500);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(host->controlWindow(), nullptr);
    EXPECT_EQ(host->controlWindow()->parentWidget(), host);
    EXPECT_EQ(host->controlWindow()->size(), QSize(700, 500));
    EXPECT_EQ(getProperty(host->control(), "AppDir").toString(), fs::programFolder().string());
    // The name is written in lower case on purpose of the call by name: COM member names ignore
    // case, while the bag is read as "DBPath".
    putProperty(host->control(), "dbpath", Variant("/data/second.mdb"));
  }
  EXPECT_EQ(bag->read("DBPath", Variant()).toString(), "/data/second.mdb");
}

// A document control or composition table as the viewer sees it at its start-up.
class PeerDouble : public ViewerPeer {
 public:
  // A double is registered for exactly as long as it lives, so the order of declaration in a test
  // is the order of registration.
  explicit PeerDouble(PeerRegistration& registration) : registration_(registration) { registration_.enter(*this); }
  ~PeerDouble() override { registration_.leave(*this); }
  void LinkViewer(_ViewCtl* viewer) override { linked = viewer; }
  com::ComPtr<_ViewCtl> linked;

 private:
  PeerRegistration& registration_;
};

TEST_F(ProgramDatabaseTest, LoadingLinksTheLastDocumentControlAndCompositionTable) {
  install();
  PeerDouble older(documentControls());
  // Registered after the older one and therefore the current control, which is the only one of the
  // two to be linked.
  PeerDouble documentControl(documentControls());
  { PeerDouble gone(compositionTables()); }
  PeerDouble table(compositionTables());
  load();
  EXPECT_EQ(documentControl.linked, viewer);
  EXPECT_EQ(table.linked, viewer);
  EXPECT_FALSE(older.linked);
}

TEST_F(ProgramDatabaseTest, LoadingWithoutPeersLinksNothing) {
  install();
  // Both registrations must be empty to begin with, which also shows that the doubles of other
  // tests have left.
  ASSERT_EQ(documentControls().current(), nullptr);
  ASSERT_EQ(compositionTables().current(), nullptr);
  EXPECT_NO_THROW(load());
}

TEST_F(ProgramDatabaseTest, WorkspaceIsThePublicField) {
  install();
  EXPECT_FALSE(objectOf(viewer.get(), "ws"));
  load();
  auto workspace = objectOf(viewer.get(), "ws");
  ASSERT_TRUE(workspace);
  EXPECT_EQ(getProperty(workspace.get(), "Name").toString(), "VB");
  // Setting the reference to a null object is what "Set ws = Nothing" does in Visual Basic, and
  // the field must then read as empty.
  com::invokeByName(viewer.get(), "ws", DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(nullptr))});
  EXPECT_FALSE(objectOf(viewer.get(), "ws"));
}

TEST_F(ProgramDatabaseTest, ParentIsTheObjectTheHostGives) {
  install();
  QWidget window;
  ui::ControlHost host("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), &window);
  EXPECT_FALSE(objectOf(host.control(), "MParent"));
  // Any object will do as the container, because the test compares only its identity with what
  // MParent returns.
  auto container = com::createObject<IDispatch>("Spectrel.EDoc");
  host.setContainer(container.get());
  EXPECT_EQ(objectOf(host.control(), "MParent"), container);
}

TEST_F(ProgramDatabaseTest, AHostedControlThatCannotLoadIsNotPlaced) {
  dialogs.expectMsgBox("Could not create the administrative workspace.", ui::vbOK);
  QWidget window;
  // Without install() there is no account, so loading fails inside the host's constructor. The
  // half-built widget must be taken off the window again as the exception passes.
  EXPECT_THROW(ui::ControlHost("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>(), &window), com::ComError);
  EXPECT_TRUE(window.children().isEmpty());
}

}  // namespace
}  // namespace viewer::test

// The pane and a second program on one project database.
#include <QApplication>
#include <optional>

#include "BrowserTestSupport.h"
#include "GprojectObject.h"
#include "testing/PeerProcess.h"

namespace serialize::test {
namespace {

// Runs the project pane against a peer process that works on the same database file. The fixture
// writes and closes the database, starts the peer, and then opens the file in the pane, so both
// have it before a test begins. A test steers the peer by one-word or longer commands and checks
// the answer before it refreshes the pane, which fixes the order of the two programs' work. The
// results are read from the tree of the browser embedded in the pane and from the scripted message
// boxes.
class TwoProcessTest : public BrowserTest {
 protected:
  TwoProcessTest() {
    auto db = newProject("shared.mdb");
    long raw = saveRaw(db, "Alpha", "E1", {"C 1s"});
    saveReduced(db, raw, "Fit", {"C 1s"});
    db->Close();
    // Started once the database is there: a peer that came first would find no file.
    peer.emplace("BrowserPeer", std::vector<std::string>{path("shared.mdb")});
    Variant name(path("shared.mdb"));
    putProperty(pane.get(), "SetCurrentDatabase", Variant::byRef(&name));
    tree().expandAll();
  }
  QTreeWidget& tree() const {
    auto& window = com::implementationOf<GprojectObject>(pane.get())->window();
    return com::implementationOf<PrjBrowseObject>(window.PrjBrowse1->control())->window().tree();
  }

  com::ComPtr<IDispatch> pane = com::createObject<IDispatch>("Serdalon.Gproject");
  std::optional<::testing::PeerProcess> peer;
};

TEST_F(TwoProcessTest, RefreshShowsWhatThePeerSavedAndKeepsTheSelection) {
  click(tree(), find(tree(), "Fit"));
  ASSERT_EQ(peer->ask("save Gamma E9").rfind("saved ", 0), 0u);
  // The peer has already answered that it saved, so the project is missing only because the pane
  // does not look again until Refresh.
  EXPECT_EQ(find(tree(), "Project:Gamma"), nullptr);
  callMethod(pane.get(), "Refresh");
  EXPECT_NE(find(tree(), "Project:Gamma"), nullptr);
  EXPECT_NE(find(tree(), "Experiment: E9"), nullptr);
  ASSERT_NE(tree().currentItem(), nullptr);
  EXPECT_EQ(tree().currentItem()->text(0), "Fit");
}

TEST_F(TwoProcessTest, TablesThePeerKeepsFromWritingAreStillBrowsed) {
  // The peer now holds the spectrum tables open with writing denied; a fill that needed to write
  // to them would fail.
  ASSERT_EQ(peer->ask("deny"), "denying");
  callMethod(pane.get(), "Refresh");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_NE(find(tree(), "Fit"), nullptr);
  EXPECT_EQ(peer->ask("allow"), "allowed");
}

TEST_F(TwoProcessTest, ASaveHeldOpenByThePeerGivesTheFillsBox) {
  // The peer has changed the raw units in a transaction that stays open until "release" rolls it
  // back.
  ASSERT_EQ(peer->ask("hold"), "holding");
  script.expectMsgBox(
      "An error occured while trying to access project database: " + path("shared.mdb") + ".  The error was '",
      ui::vbOK);
  callMethod(pane.get(), "Refresh");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(peer->ask("release"), "released");
}

}  // namespace
}  // namespace serialize::test

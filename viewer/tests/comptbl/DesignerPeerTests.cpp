/*
 * Starts a separate process that opens the program database and reads the composition book, and
 * checks its answer to one text command after another.
 */
#include "ComptblTest.h"
#include "testing/PeerProcess.h"

namespace viewer::comptbl::test {
namespace {

// The print designer's reading of the book, from another process.
class DesignerPeerTest : public ComptblTest {
 protected:
  // Registration comes before the peer starts, so that the other process can find both automation
  // libraries.
  DesignerPeerTest() {
    EXPECT_EQ(com::registerServerLibrary(VIEWER_AUTOMATION_LIBRARY), S_OK);
    EXPECT_EQ(com::registerServerLibrary(DAO_AUTOMATION_LIBRARY), S_OK);
  }
};

TEST_F(DesignerPeerTest, ReadsTheBookByName) {
  ::testing::PeerProcess peer(DESIGNER_PEER, {});
  // The order counts: the database brings the layout, and the spectrum brings the rows that the
  // cell questions read.
  EXPECT_EQ(peer.ask("open " + (fs::programFolder() / "programdb.mdb").string()), "sheets 3");
  EXPECT_EQ(peer.ask("spectrum"), "rows 3");
  EXPECT_EQ(peer.ask("redraw"), "redrawn");
  EXPECT_EQ(peer.ask("cell 1 1 3"), "XPSLine");
  EXPECT_EQ(peer.ask("cell 1 2 3"), "C 1s");
  EXPECT_EQ(peer.ask("cell 1 3 26"), "2.93");
  EXPECT_EQ(peer.ask("cell 1 2 22"), "25");
  EXPECT_EQ(peer.ask("cell 3 3 3"), "O 1s");
  EXPECT_EQ(peer.ask("cell 3 2 14"), "Grp %");
  EXPECT_EQ(peer.ask("hidden 1 1"), "hidden");
  EXPECT_EQ(peer.ask("hidden 1 2"), "shown");
  EXPECT_EQ(peer.ask("page 2"), "page 2");
  EXPECT_EQ(peer.ask("sen 2"), "Z2*((P2-G2)/(P2- 284.6))^U2");
}

}  // namespace
}  // namespace viewer::comptbl::test

/*
 * Runs the acquisition program as a separate process, drives it by one-line text commands and
 * checks the replies and what it leaves on disk. Saved counts are read back in the test's process
 * through the serializer, and the counts of a killed run through the recovery file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ViewerTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "testing/PeerProcess.h"
#include "viewer/RecoveryFile.h"

namespace viewer::test {
namespace {

// The acquisition program's use of the control in a process of its own.
class AcquisitionPeerTest : public ViewerTest {
 protected:
  AcquisitionPeerTest() {
    // Registered first because savedCounts() creates the serializer by its ProgID.
    EXPECT_EQ(com::registerServerLibrary(SERIALIZE_LIBRARY), S_OK);
    path = (fs::programFolder() / "project.mdb").string();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  }
  // Loads the document of the first row in RawtblDoc and copies the counts of its first dataset.
  // Item counts from 1, DPoint from 0.
  std::vector<std::int32_t> savedCounts() {
    auto database = dao::DBEngine::instance().OpenDatabase(path);
    auto rows = database->OpenRecordset("SELECT DocID FROM RawtblDoc");
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    const Variant loaded = callMethod(
        serializer.get(), "LoadRawUnit",
        {Variant(static_cast<IDispatch*>(dao::automationOf(database).get())), rows->Fields(0L)->Value(), Variant()});
    auto spectrum = getProperty(getProperty(loaded.pdispVal, "Datasets").pdispVal, "Item", {Variant(1)});
    std::vector<std::int32_t> counts;
    for (long i = 0, n = getProperty(spectrum.pdispVal, "Npts").toLong(); i < n; ++i)
      counts.push_back(getProperty(spectrum.pdispVal, "DPoint", {Variant(i)}).toLong());
    return counts;
  }
  std::string path;
};

TEST_F(AcquisitionPeerTest, SavedInPlaceAndReloadedWithEqualCounts) {
  ::testing::PeerProcess peer(ACQUISITION_PEER, {});
  EXPECT_EQ(peer.ask("acquire " + path + " 4"), "acquiring 1");
  EXPECT_EQ(peer.ask("block 0 7 8"), "stored");
  EXPECT_TRUE(std::filesystem::exists(recoveryFilePath()));
  // The first number is the start index: block 0 fills points 0 and 1, this one points 2 and 3,
  // which completes the four points asked for.
  EXPECT_EQ(peer.ask("block 2 9 10"), "stored");
  EXPECT_EQ(peer.ask("save"), "saved");
  // The recovery file lasts only until the save.
  EXPECT_FALSE(std::filesystem::exists(recoveryFilePath()));
  EXPECT_EQ(peer.ask("events"), "1 2");
  EXPECT_EQ(savedCounts(), (std::vector<std::int32_t>{7, 8, 9, 10}));
}

TEST_F(AcquisitionPeerTest, MeasuredAreaIsBoundByName) {
  ::testing::PeerProcess peer(ACQUISITION_PEER, {});
  EXPECT_EQ(peer.ask("acquire " + path + " 10"), "acquiring 1");
  EXPECT_EQ(peer.ask("block 0 50 60 90 200 400 300 150 80 55 50"), "stored");
  EXPECT_EQ(peer.ask("area 9 0"), "background 1 peak 1");
  EXPECT_EQ(peer.ask("save"), "saved");
}

TEST_F(AcquisitionPeerTest, AClientEndingWhileItHoldsTheControlEndsCleanly) {
  EXPECT_EQ(com::registerServerLibrary(DAO_AUTOMATION_LIBRARY), S_OK);
  const auto [status, output] =
      ::testing::runCommand("printf 'hold " + path + "\\nexit\\n' | " + ACQUISITION_PEER + " 2>&1");
  // Error output is merged into the text, so a message printed while the client ends would break
  // the exact match below.
  EXPECT_EQ(status, 0) << output.substr(0, 400);
  EXPECT_EQ(output, "held\n");
}

TEST_F(AcquisitionPeerTest, KilledMidRunLeavesItsLastStoredBlock) {
  ::testing::PeerProcess peer(ACQUISITION_PEER, {});
  EXPECT_EQ(peer.ask("acquire " + path + " 3"), "acquiring 1");
  EXPECT_EQ(peer.ask("block 0 5"), "stored");
  EXPECT_EQ(peer.ask("block 1 -1 0"), "stored");
  // No save comes before the kill, so the counts can only come from the recovery file. Block 1
  // began at index 1, which gives 5, -1, 0; the -1 is kept as a count.
  peer.kill();
  const Recovery left = readRecovery(fileText(recoveryFilePath()));
  EXPECT_EQ(left.databasePath, path);
  EXPECT_EQ(left.counts, (std::vector<std::int32_t>{5, -1, 0}));
}

}  // namespace
}  // namespace viewer::test

// A program saving a large document over and over is killed at random points: the database
// stays whole and the last version it saved completely loads.
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "DocumentTestSupport.h"
#include "dao/IntegrityCheck.h"
#include "testing/PeerProcess.h"

namespace serialize::test {
namespace {

constexpr int spectra = 40;

// The number in the peer's "saved <DocID>" line; 0 for anything else.
long savedId(const std::string& line) { return line.starts_with("saved ") ? std::stol(line.substr(6)) : 0; }

class KilledSaveTest : public DocumentTest {};

TEST_F(KilledSaveTest, AKilledSaveLeavesTheLastWholeVersion) {
  saveRaw(document({spectrum().get()}).get(), "Steel", "run1");
  db->Close();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(0, 400);
  for (int round = 0; round < 4; ++round) {
    long lastSaved = 0;
    {
      ::testing::PeerProcess peer("SerializeSavingPeer", {path("VornTemplate.mdb"), std::to_string(spectra)});
      std::string line = peer.answer();
      ASSERT_GT(savedId(line), 0) << line;
      lastSaved = savedId(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      peer.kill();
      // What it printed before it died: the last save it saw complete.
      for (line = peer.answer(); !line.empty(); line = peer.answer()) lastSaved = std::max(lastSaved, savedId(line));
    }
    ASSERT_EQ(dao::integrityCheck(path("VornTemplate.mdb")), "ok") << "round " << round;
    db = engine.OpenDatabase(path("VornTemplate.mdb"));
    ASSERT_EQ(rows("SELECT Count(*) FROM tblDoc WHERE DocName = 'DR1'"), 1) << "round " << round;
    long docId = rows("SELECT DocID FROM tblDoc WHERE DocName = 'DR1'");
    EXPECT_GE(docId, lastSaved);
    EXPECT_EQ(rows("SELECT Count(*) FROM DataSets"), spectra);
    EXPECT_EQ(rows("SELECT Count(*) FROM CompositionGroups"), spectra);
    EXPECT_EQ(rows("SELECT Count(*) FROM PeakList"), spectra);
    auto loaded = com::ComPtr<IDispatch>(
        callMethod(serializer.get(), "LoadDataUnit", {database(), Variant(docId), Variant()}).pdispVal);
    ASSERT_EQ(spectrumCount(loaded.get()), spectra);
    EXPECT_EQ(getProperty(spectrumOf(loaded.get(), spectra), "Npts").toLong(), 2000);
    db->Close();
  }
}

}  // namespace
}  // namespace serialize::test

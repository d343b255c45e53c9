// Saves against other processes: one killed at random points while it saves, one holding the
// database open while this one saves.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "LoadSaveDocTest.h"
#include "dao/IntegrityCheck.h"
#include "testing/PeerProcess.h"
#include "viewer/Helpers.h"

namespace viewer::test {
namespace {

// Passed to the saving peer as its dataset count and expected again after loading.
constexpr int spectra = 6;

class SaveConcurrencyTest : public LoadSaveDocTest {};

// Pairs the peer's way of saving with the loader that reads the result back.
struct SaveKind {
  const char* name;
  const char* mode;  // the saving peer's
  DATE (*load)(_ViewCtl*, com::ComPtr<IEDoc>&, const std::string&, const std::string&, const std::string&);
};

class KilledSaveTest : public SaveConcurrencyTest, public ::testing::WithParamInterface<SaveKind> {};

TEST_P(KilledSaveTest, LeavesTheLastWholeSave) {
  // Seeded anew on each run, so the kill lands at different points from run to run; the round
  // number in the messages tells only which try failed.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(0, 600);
  for (int round = 0; round < 4; ++round) {
    // A fresh database each round: a new program's document has no rows of its own yet.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path,
                               std::filesystem::copy_options::overwrite_existing);
    {
      ::testing::PeerProcess peer("ViewerSavingPeer", {path, GetParam().mode, std::to_string(spectra)});
      // Waits for the first save to be reported. From here on the file holds at least one whole
      // save, whatever the kill interrupts.
      const std::string first = peer.answer();
      ASSERT_TRUE(first.starts_with("saved ")) << first;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      peer.kill();
    }
    // Checked before loading, so a damaged file is told apart from a document that loads with
    // wrong contents.
    ASSERT_EQ(dao::integrityCheck(path), "ok") << "round " << round;
    com::ComPtr<IEDoc> loaded;
    EXPECT_EQ(GetParam().load(viewer.get(), loaded, path, "Steel", "run1"), 45123.5) << "round " << round;
    ASSERT_EQ(countIn(loaded.get(), "Datasets"), spectra) << "round " << round;
    // Which save survived is not known, so the first dataset's comment is the measure: all six
    // must carry the same one, or parts of two saves are mixed.
    const std::string comment = getProperty(itemAt(loaded.get(), "Datasets", 1).get(), "Comment").toString();
    for (LONG d = 1; d <= spectra; ++d) {
      auto dataset = itemAt(loaded.get(), "Datasets", d);
      EXPECT_EQ(getProperty(dataset.get(), "Comment").toString(), comment) << "a save was cut in two";
      EXPECT_EQ(getProperty(dataset.get(), "Npts").toLong(), 2000);
      EXPECT_EQ(countIn(itemAt(dataset.get(), "CompositionGroups", 1).get(), "Peaks"), 1);
    }
    // The loaded document is handed to the viewer and cleared there, so the next round does not
    // start with this one's.
    COM_CHECK(viewer->putref_cdoc(loaded.get()));
    COM_CHECK(viewer->DocClear());
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, KilledSaveTest,
                         ::testing::Values(SaveKind{"RawInPlace", "save", LoadRawDoc},
                                           SaveKind{"Processed", "processed", LoadProcessedDoc}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveConcurrencyTest, ASaveWhileAnotherProgramHoldsTheDatabaseOpen) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  ::testing::PeerProcess holder("ViewerSavingPeer", {path, "hold"});
  // The answer is awaited so that the peer has the database open before the second save begins.
  ASSERT_EQ(holder.answer(), "holding");
  // Only the first of the two datasets is marked dirty for the save made beside the other program.
  SetProperty(com::ComPtr<IDispatch>(getProperty(itemAt(doc.get(), "Datasets", 1).get(), "Properties").pdispVal)
                  .query<IPropertyList>()
                  .get(),
              Variant("isDirty"), Variant(true));
  EXPECT_TRUE(SaveRawDocInPlace(viewer.get()));
  EXPECT_EQ(dialogs.transcript().size(), 0u);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), 3);
  // Sent last, so the peer is still holding the database during the save and the row count.
  holder.send("done");
}

}  // namespace
}  // namespace viewer::test

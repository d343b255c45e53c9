/*
 * Plays the acquisition program: makes a spectrum, sends blocks of counts through UpData and
 * checks where they end up. A block has to reach the dataset, the curve in the chart, the window
 * on screen and the recovery file, and the tests also fix the order of the last two. Others cover
 * the scan marker, which shares the chart with the curve, and the drawing saved while the marker
 * stays put. The last fixture adds a database file to follow a spectrum from UpData through
 * saving, which removes the recovery file.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerTest.h"
#include "chart/Chart.h"
#include "chart/ChartWidget.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "viewer/RecoveryFile.h"

namespace viewer::test {
namespace {

class LiveDataTest : public ViewerTest {
 protected:
  LiveDataTest() : viewer(makeViewer()) {}

  IDispatch* control() const { return viewer.get(); }
  com::ComPtr<IDispatch> current() {
    const Variant value = getProperty(control(), "CSpectrum");
    return value.pdispVal;
  }
  // A current spectrum of the counts, as the acquisition program makes it.
  void acquire(std::vector<LONG> counts, bool scanned, long id = 0) {
    putProperty(control(), "IsScanning", Variant(true));
    callMethod(control(), "NewSpectrum");
    // The length given here fixes the number of points; later blocks have to fit into it.
    putProperty(current().get(), "Data", countsOf(counts));
    putProperty(control(), "IsScanned", Variant(scanned));
    putProperty(current().get(), "ID", Variant(id));
  }
  // Asks the dataset point by point, so it shows what was stored and not the buffer that was sent.
  std::vector<LONG> counts() {
    std::vector<LONG> values;
    for (long i = 0, n = getProperty(current().get(), "Npts").toLong(); i < n; ++i)
      values.push_back(getProperty(current().get(), "DPoint", {Variant(i)}).toLong());
    return values;
  }
  Variant upData(std::vector<LONG> block, long start, long count) {
    // The arguments go by reference, so these variants must live until the call returns.
    Variant buffer = countsOf(block), first(start), cnt(count);
    return callMethod(control(), "UpData", {Variant::byRef(&buffer), Variant::byRef(&first), Variant::byRef(&cnt)});
  }

  // The viewer's window on screen at 800 x 600.
  static bool shown(Surface& surface) {
    surface.resize(800, 600);
    surface.show();
    return QTest::qWaitForWindowExposed(&surface);
  }

  com::ComPtr<_ViewCtl> viewer;
};

struct BlockCase {
  const char* name;
  bool scanned;
  long start, count;
  std::vector<LONG> expected;
};

class UpDataBlocks : public LiveDataTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(UpDataBlocks, StoresTheBlock) {
  acquire(std::vector<LONG>(10, 0), GetParam().scanned);
  upData({11, 12, 13, 14}, GetParam().start, GetParam().count);
  EXPECT_EQ(counts(), GetParam().expected);
}

// For a scanned spectrum count is the number of points: start 2, count 3 fills 2 to 4. For an
// unscanned one it is the distance to the last point, so the same numbers fill 2 to 5 and take
// four values, and a count of 0 still stores one point.
INSTANTIATE_TEST_SUITE_P(Values, UpDataBlocks,
                         ::testing::Values(BlockCase{"Scanned", true, 2, 3, {0, 0, 11, 12, 13, 0, 0, 0, 0, 0}},
                                           BlockCase{"Unscanned", false, 2, 3, {0, 0, 11, 12, 13, 14, 0, 0, 0, 0}},
                                           BlockCase{
                                               "UnscannedLastPoint", false, 9, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveDataTest, RefusesABlockOutsideTheSpectrumAndStoresNothing) {
  acquire(std::vector<LONG>(5, 0), false);
  // The spectrum has points 0 to 4 and is unscanned, so both ends count. 3 with 2 would reach
  // point 5, the next two have a negative start or count, and 0 with 4 fits the spectrum but needs
  // five values where the block has four.
  for (auto [start, count] : {std::pair{3L, 2L}, std::pair{-1L, 1L}, std::pair{0L, -1L}, std::pair{0L, 4L}}) {
    EXPECT_THROW(upData({1, 2, 3, 4}, start, count), com::ComError) << start << " " << count;
    EXPECT_EQ(counts(), std::vector<LONG>(5, 0));
  }
}

TEST_F(LiveDataTest, WithoutCurrentSpectrumRaises) {
  // Caught by hand because the error's number, text and source are all checked; ADD_FAILURE covers
  // the case that nothing is thrown.
  try {
    upData({1}, 0, 1);
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.vbNumber(), 10505);
    EXPECT_EQ(error.description(), "No current spectrum identified");
    EXPECT_EQ(error.source(), "Plotwise");
  }
}

TEST_F(LiveDataTest, RecoveryFileHoldsTheCountsAfterTheBlock) {
  putProperty(control(), "dbpath", Variant("C:\\data\\say \"x\".mdb"));
  acquire({5, 0, 0}, true, 17);
  upData({-1, 0}, 1, 2);
  const std::string text = fileText(fs::programFolder() / "vorn.save");
  // The path stands in quotes with its inner quotes doubled, then come the ID, the number of
  // points and all counts, not just the block: 5 is from the first data, -1 and 0 are from the
  // block. Every line ends with CR LF.
  EXPECT_EQ(text, "\"C:\\data\\say \"\"x\"\".mdb\"\r\n17\r\n3\r\n5\r\n-1\r\n0\r\n");
  const Recovery back = readRecovery(text);
  EXPECT_EQ(back.databasePath, "C:\\data\\say \"x\".mdb");
  EXPECT_EQ(back.id, 17);
  EXPECT_EQ(back.counts, (std::vector<std::int32_t>{5, -1, 0}));
}

// The window shows the block when UpData returns, painted before the recovery file is written.
TEST_F(LiveDataTest, TheBlockIsOnScreenBeforeTheRecoveryFileHoldsIt) {
  ViewCtlObject& object = *static_cast<ViewCtlObject*>(viewer.get());
  Surface& surface = *object.surface();
  ASSERT_TRUE(shown(surface));
  auto onScreen = [&] { return surface.screen()->grabWindow(surface.winId()).toImage(); };
  acquire(std::vector<LONG>(100, 100), true);
  // Leaves a recovery file full of 100s, so that a later paint can tell the old file from the new
  // one. The events are then run to get old paints out of the way.
  upData(std::vector<LONG>(100, 100), 0, 100);
  QApplication::processEvents();
  std::vector<std::vector<std::int32_t>> filedAtPaints;
  // Reads the file at the moment of each paint. If the first paint still finds the old counts,
  // painting came before writing.
  object.spectrumChart().afterDraw.add(
      [&](chart::ChartCanvas&) { filedAtPaints.push_back(readRecovery(fileText(recoveryFilePath())).counts); });
  const QImage before = onScreen();
  upData(std::vector<LONG>(10, 900), 40, 10);
  // Grabbed before any events run, so a change seen here was painted inside UpData itself. The
  // second grab, after the events, must show nothing further.
  const QImage returned = onScreen();
  QApplication::processEvents();
  EXPECT_NE(returned, before);
  EXPECT_EQ(returned, onScreen());
  ASSERT_FALSE(filedAtPaints.empty());
  EXPECT_EQ(filedAtPaints.front(), std::vector<std::int32_t>(100, 100));
  // Point 40 is the first of the new block, so the file did get it in the end.
  EXPECT_EQ(readRecovery(fileText(recoveryFilePath())).counts[40], 900);
}

TEST_F(LiveDataTest, CurveFollowsTheData) {
  acquire({0, 0, 0}, true);
  upData({4, 5, 6}, 0, 3);
  chart::Chart& chart = static_cast<ViewCtlObject*>(viewer.get())->spectrumChart();
  const long index = getProperty(getProperty(current().get(), "ObjectRef").pdispVal, "grapharray").toLong();
  // Stops the test before the index is used: a negative one would turn into a huge series number.
  // Series 1 is the scan marker.
  ASSERT_GE(index, 2);
  // The chart holds the points in the opposite order to the dataset, so 4, 5, 6 appears as 6, 5,
  // 4.
  EXPECT_EQ(chart.series(static_cast<std::size_t>(index)).yValues(), (std::vector<double>{6, 5, 4}));
}

TEST_F(LiveDataTest, ScanningMarkers) {
  EXPECT_DOUBLE_EQ(getProperty(control(), "MarkerLine").toDouble(), 0);
  EXPECT_TRUE(getProperty(control(), "MarkerObj").isEmpty());
  putProperty(control(), "IsScanning", Variant(true));
  EXPECT_TRUE(getProperty(control(), "IsScanning").toBool());
  putProperty(control(), "MarkerLine", Variant(284.5));
  EXPECT_DOUBLE_EQ(getProperty(control(), "MarkerLine").toDouble(), 284.5);
  chart::Chart& chart = static_cast<ViewCtlObject*>(viewer.get())->spectrumChart();
  // The marker is a vertical line, two points with the same x.
  EXPECT_EQ(chart.series(1).xValues(), (std::vector<double>{284.5, 284.5}));
  EXPECT_TRUE(chart.series(1).style->active);
  putProperty(control(), "IsScanning", Variant(false));
  EXPECT_FALSE(chart.series(1).style->active);
  // Ending a scan twice must change nothing; the marker's position also outlasts the scan, though
  // its line is switched off.
  putProperty(control(), "IsScanning", Variant(false));
  EXPECT_FALSE(getProperty(control(), "IsScanning").toBool());
  EXPECT_DOUBLE_EQ(getProperty(getProperty(control(), "MarkerObj").pdispVal, "DataX").toDouble(), 284.5);
}

// While scanning, the host sets the scan marker before every block; a marker left where it was
// keeps the chart's layers, so a block redraws the spectrum alone.
TEST_F(LiveDataTest, ABlockUnderAnUnmovedScanMarkerRedrawsTheSpectrumAlone) {
  ViewCtlObject& object = *static_cast<ViewCtlObject*>(viewer.get());
  Surface& surface = *object.surface();
  ASSERT_TRUE(shown(surface));
  acquire(std::vector<LONG>(100, 100), true);
  upData(std::vector<LONG>(100, 100), 0, 100);
  QApplication::processEvents();
  // The marker's line reaches the top of the axis the counts have set; the block after it draws
  // the layers with the line.
  putProperty(control(), "MarkerLine", Variant(284.5));
  upData(std::vector<LONG>(10, 100), 0, 10);
  QApplication::processEvents();
  chart::ChartWidget& widget = surface.graph1();
  // Taken after the marker's line has been drawn once, so that any further layer drawing counts
  // against the loop below.
  const int drawn = widget.layerDraws();
  int painted = 0;
  object.spectrumChart().afterDraw.add([&](chart::ChartCanvas&) { ++painted; });
  // The blocks repeat the count of 100 already there, so the axis has no reason to change. Running
  // the events after each block lets every one be painted on its own.
  for (long start = 0; start < 30; start += 10) {
    putProperty(control(), "MarkerLine", Variant(284.5));
    upData(std::vector<LONG>(10, 100), start, 10);
    QApplication::processEvents();
  }
  EXPECT_GE(painted, 3) << "every block is on screen";
  EXPECT_EQ(widget.layerDraws(), drawn) << "the layers under the spectrum are drawn again";
  const chart::Chart& chart = object.spectrumChart();
  EXPECT_EQ(chart.series(1).xValues(), (std::vector<double>{284.5, 284.5}));
  putProperty(control(), "MarkerLine", Variant(290.0));
  EXPECT_EQ(chart.series(1).xValues(), (std::vector<double>{290.0, 290.0})) << "a moved marker moves its line";
}

// Adds the serializer library and a real database, copied from the template. copy_file throws if
// the target exists, so the program folder must not hold a project.mdb when a test starts.
class SaveInPlaceTest : public LiveDataTest {
 protected:
  SaveInPlaceTest() {
    EXPECT_EQ(com::registerServerLibrary(SERIALIZE_LIBRARY), S_OK);
    databasePath = (fs::programFolder() / "project.mdb").string();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", databasePath);
  }
  std::string databasePath;
};

TEST_F(SaveInPlaceTest, SavesTheSpectrumAndRemovesTheRecoveryFile) {
  callMethod(control(), "NewDocObj", {Variant(databasePath), Variant("Steel"), Variant("run1"), Variant("")});
  acquire({0, 0, 0, 0}, true);
  // Saved once before the block arrives, so the second save below has to update a spectrum that is
  // already in the database.
  callMethod(control(), "SaveCDocINPlace", {Variant(true)});
  upData({7, 8, 9, 10}, 0, 4);
  EXPECT_TRUE(std::filesystem::exists(recoveryFilePath()));
  callMethod(control(), "SaveCDocINPlace", {Variant(true)});
  EXPECT_FALSE(std::filesystem::exists(recoveryFilePath()));

  // Opened apart from the viewer and loaded through the serializer, so the counts come from the
  // file and not from the viewer's memory.
  auto database = dao::DBEngine::instance().OpenDatabase(databasePath);
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  auto rows = database->OpenRecordset("SELECT DocID FROM RawtblDoc");
  const long docId = rows->Fields(0L)->Value().toLong();
  const Variant loaded =
      callMethod(serializer.get(), "LoadRawUnit",
                 {Variant(static_cast<IDispatch*>(dao::automationOf(database).get())), Variant(docId), Variant()});
  auto datasets = getProperty(loaded.pdispVal, "Datasets");
  // Two saves of the same spectrum must leave one dataset, not two.
  ASSERT_EQ(getProperty(datasets.pdispVal, "Count").toLong(), 1);
  auto back = getProperty(datasets.pdispVal, "Item", {Variant(1)});
  // The block's values are 7 to 10, so point i holds 7 + i; zeros would mean that only the first
  // save was stored.
  for (long i = 0; i < 4; ++i) EXPECT_EQ(getProperty(back.pdispVal, "DPoint", {Variant(i)}).toLong(), 7 + i);
}

TEST_F(SaveInPlaceTest, NothingToSaveWithoutPath) {
  // Without a current spectrum the call returns quietly. Once there is one, the empty path is
  // reported in a message box, not as an error.
  callMethod(control(), "SaveCDocINPlace");
  callMethod(control(), "NewSpectrum");
  dialogs.expectMsgBox("cdoc.docpath is empty in SaveCDocINPlace of ViewCtl", ui::vbOK);
  callMethod(control(), "SaveCDocINPlace");
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace viewer::test

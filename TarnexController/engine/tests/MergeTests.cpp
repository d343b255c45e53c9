/*
 * Tests how detector channels are cut into spectrum cells and how reads are added through those
 * cells. ComputeMergeC turns channel positions and a step size into a table of channel, offset and
 * weight; MergeRead then uses such a table to add one read's counts to a SpectrumBuffer at a given
 * step. The evenly spaced channels from linear let the expected cells be worked out by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "engine/Merge.h"
#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace controller {
namespace {

// Channel i starts at i * k1: the coefficients run from the cubic term down to the linear one, so
// only the last is set.
ChannelPositions linear(double k1) { return ChannelPositions(CoefficientSet{0, 0, k1}, false); }

TEST(MergeTableTest, ChannelsAsWideAsACellGiveOneWholeCellEach) {
  const MergeTable table = ComputeMergeC(linear(0.125), 0.125);
  ASSERT_EQ(table.cells.size(), 128u);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(table.cells[i].channel, i - 64);
    EXPECT_EQ(table.cells[i].offset, i - 64);
    EXPECT_TRUE(table.cells[i].whole);
    EXPECT_EQ(table.cells[i].weight, 1.0);
  }
  EXPECT_EQ(table.lowestOffset, -64);
  // The upper bound is exclusive: the last cell has offset 63.
  EXPECT_EQ(table.highestOffset, 64);
}

TEST(MergeTableTest, ChannelsTwoCellsWideGiveTwoHalvesAndNoEmptyCellAtTheEdges) {
  const MergeTable table = ComputeMergeC(linear(0.25), 0.125);
  ASSERT_EQ(table.cells.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const Cell& cell = table.cells[i];
    // Channel -62 starts at -15.5, which is cell -124 at a width of 0.125, and fills cells -124
    // and -123; these are i = 4 and 5.
    EXPECT_EQ(cell.channel, i / 2 - 64);
    EXPECT_EQ(cell.offset, i - 128);
    EXPECT_EQ(cell.weight, 0.5);
    EXPECT_FALSE(cell.whole);
  }
  EXPECT_EQ(table.lowestOffset, -128);
  EXPECT_EQ(table.highestOffset, 128);
}

TEST(MergeTableTest, LinearisedChannelsAreCutIntoFractionsThatAddUpPerChannel) {
  const ChannelPositions pos(CoefficientSet{1e-6, 2e-5, 0.11}, true);
  const MergeTable table = ComputeMergeC(pos, 0.1);
  // Weights are shares of a channel's own counts and must sum to one, or merging would gain or
  // lose counts. Channel 0, about 0.110 wide, gives about 0.909 to cell 0 and 0.091 to cell 1.
  std::map<int, double> perChannel;
  for (std::size_t i = 0; i < table.cells.size(); ++i) {
    const Cell& cell = table.cells[i];
    EXPECT_GT(cell.weight, 0);
    EXPECT_LE(cell.weight, 1);
    EXPECT_EQ(cell.whole, cell.weight == 1.0);
    perChannel[cell.channel] += cell.weight;
    if (i > 0) {
      const Cell& before = table.cells[i - 1];
      EXPECT_TRUE(before.channel < cell.channel || (before.channel == cell.channel && before.offset < cell.offset));
    }
  }
  ASSERT_EQ(perChannel.size(), 128u);
  for (auto [channel, sum] : perChannel) EXPECT_NEAR(sum, 1.0, 1e-12) << channel;
  EXPECT_EQ(table.cells.front().offset, table.lowestOffset);
  EXPECT_EQ(table.cells.back().offset, table.highestOffset - 1);
  EXPECT_DOUBLE_EQ(pos(2), 2 * (0.11 + 2 * (2e-5 + 2 * 1e-6)));
  // An index past the last channel, 63, takes that channel's width.
  EXPECT_DOUBLE_EQ(pos.width(80), pos(64) - pos(63));
}

TEST(MergeTableTest, AChannelWithoutWidthIsRefused) {
  try {
    ComputeMergeC(linear(0), 0.125);
    FAIL();
  } catch (const std::runtime_error& error) { EXPECT_STREQ(error.what(), "Detector ComputeMergeC: ichw < 0"); }
  EXPECT_THROW(ComputeMergeC(linear(-0.1), 0.125), std::runtime_error);
}

class MergeDumpTest : public ::testing::MachineRootTest {};

TEST_F(MergeDumpTest, AStepsizeNotAboveZeroFailsTheConsistencyCheck) {
  ui::ScriptedDialogs dialogs;
  // Answering yes lets the failed check end in an exception; the buffer test further down answers
  // no and the call returns normally.
  dialogs.expectMsgBox("dbe>0 @ Merge.cpp/", ui::vbYes);
  try {
    ComputeMergeC(linear(0.125), 0);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("dbe>0 failed - Merge.cpp/", 0), 0u) << error.what();
  }
}

// A file that can't be opened gives no text, so the caller's comparison fails instead of the read.
std::string fileText(const char* name) {
  std::ifstream in(fs::programFolder() / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(MergeDumpTest, TheTableDumpsListPositionsAndCells) {
  const auto pos = linear(0.25);
  const MergeTable table = ComputeMergeC(pos, 0.125);
  DumpMergeTable(pos, table, 0.125, 2);
  const std::string det = fileText("Det.txt");
  // The resolution passed as 2 is listed as 3.
  EXPECT_EQ(det.rfind("Detector channels\nResolution\t3\n-64\t-16.000000\t0.250000\n", 0), 0u);
  EXPECT_NE(det.find("\n63\t15.750000\t0.250000\n"), std::string::npos);
  const std::string merge = fileText("merge.txt");
  EXPECT_EQ(merge.rfind("Merge Cells, spectrum ch width\t0.125000\nDetCh\tSpCh\twt\n-64\t-128\t0.500000\tfalse\n", 0),
            0u);
  // Two heading lines, then one line for each of the 128 * 2 cells.
  EXPECT_EQ(std::count(merge.begin(), merge.end(), '\n'), 2 + 256);
  for (const char* name : {"Det.txt", "merge.txt"})
    EXPECT_FALSE(std::filesystem::exists(fs::dataFolder() / name)) << "the operator's data folder keeps only data";
}

struct Read {
  std::uint16_t counts[kDetectorChannels];
};

Read uniformRead(std::uint16_t count) {
  Read read;
  std::fill(std::begin(read.counts), std::end(read.counts), count);
  return read;
}

// The gate is half-open and clipped to the detector: {3, 125} counts channels 3 to 124, {-5, 300}
// counts 0 to 127, and a gate whose end is not above its start counts none.
struct GateCase {
  DetectorGate gate;
  int firstCounted;  // channel index
  int lastCounted;   // −1 when none counts
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, OnlyTheChannelsInsideTheGateCountAndNothingBeyondTheDetectorIsTouched) {
  const GateCase& c = GetParam();
  const MergeTable table = ComputeMergeC(linear(0.125), 0.125);
  // With base 66, offsets -64 to 63 land at indices 2 to 129 of 132, which leaves two spare
  // elements at each end.
  SpectrumBuffer spectrum(128 + 4, 66);
  struct {
    // MergeRead zeroes the gated-out counts in place, so these neighbours would show a write that
    // ran past either end of the array.
    std::uint16_t before = 7;
    Read read = uniformRead(10);
    std::uint16_t after = 7;
  } guarded;
  MergeRead(table, guarded.read.counts, {true, c.gate, nullptr}, spectrum, 0);
  for (int i = 0; i < 128; ++i) {
    const bool counted = i >= c.firstCounted && i <= c.lastCounted;
    EXPECT_EQ(guarded.read.counts[i], counted ? 10 : 0) << i;
    EXPECT_EQ(spectrum.value(i - 64), counted ? 10.0 : 0.0) << i;
  }
  EXPECT_EQ(guarded.before, 7);
  EXPECT_EQ(guarded.after, 7);
}

INSTANTIATE_TEST_SUITE_P(Gates, GateTest,
                         ::testing::Values(GateCase{{0, 128}, 0, 127}, GateCase{{3, 125}, 3, 124},
                                           GateCase{{200, 128}, 0, -1}, GateCase{{-5, 300}, 0, 127},
                                           GateCase{{0, -3}, 0, -1}, GateCase{{64, 64}, 0, -1}));

TEST(MergeReadTest, WholeAndPartialCellsAddCountsByWeightAndSignature) {
  DetectorSignature signature;
  for (int i = 0; i < 128; ++i) signature[i] = 1.0 + i / 100.0;
  const Read read = [] {
    Read r;
    std::iota(std::begin(r.counts), std::end(r.counts), 1);
    return r;
  }();
  struct Case {
    double k1;
    const DetectorSignature* signature;
  };
  for (const Case c : {Case{0.125, nullptr}, Case{0.125, &signature}, Case{0.25, nullptr}, Case{0.25, &signature}}) {
    const MergeTable table = ComputeMergeC(linear(c.k1), 0.125);
    // The base puts the lowest offset at index 5, and the ten extra elements leave room for the
    // step of 3.
    SpectrumBuffer spectrum(table.highestOffset - table.lowestOffset + 10, 5 - table.lowestOffset);
    Read copy = read;
    MergeRead(table, copy.counts, {false, {}, c.signature}, spectrum, 3);
    for (const Cell& cell : table.cells) {
      const int i = cell.channel + 64;
      const double s = c.signature ? (*c.signature)[i] : 1.0;
      // No two channels share a cell at these widths, so a cell holds a single product: index 9
      // with count 10, signature 1.09 and weight 0.5 gives 5.45.
      EXPECT_DOUBLE_EQ(spectrum.value(3 + cell.offset), read.counts[i] * s * cell.weight);
    }
    const double total = std::accumulate(spectrum.values().begin(), spectrum.values().end(), 0.0);
    double expected = 0;
    for (int i = 0; i < 128; ++i) expected += read.counts[i] * (c.signature ? signature[i] : 1.0);
    EXPECT_NEAR(total, expected, 1e-9);
  }
}

TEST_F(MergeDumpTest, ATargetOutsideTheBufferFailsTheCheckAndIsNotWritten) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("v < &spectrum[SpectrumSize]", ui::vbNo);
  const MergeTable table = ComputeMergeC(linear(0.125), 0.125);
  // The index is base plus step plus offset, so channel 63 at step 1 would land on 64 + 1 + 63 =
  // 128, one past the end. Only that cell is dropped; value 63 comes from channel 62.
  SpectrumBuffer spectrum(128, 64);
  Read read = uniformRead(1);
  MergeRead(table, read.counts, {}, spectrum, 1);
  EXPECT_EQ(spectrum.value(-63), 1.0);
  EXPECT_EQ(spectrum.value(63), 1.0);
}

}  // namespace
}  // namespace controller

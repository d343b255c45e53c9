/*
 * Checks the exact words that voltage and resolution commands send to the supply board, for each
 * supply model. A test sets the model in the registry, starts the driver, sends a command and
 * compares the latched words in order. The upper byte of a word selects the target and the lower
 * byte carries data, so a voltage is split over two or three words. The words the driver reports
 * are checked apart from those the board holds, because the two can differ.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AcqdrvFixture.h"

namespace acqdrv_test {
namespace {

class PortWordTest : public AcqdrvTest {
 protected:
  // The supply type and range are written first because the driver has to find them when it
  // starts. A failed assertion here returns from start only, not from the calling test.
  void start(ULONG supplyType, ULONG supplyRange = RANGEQ46_Zero) {
    parameters().writeDword("SupplyType", supplyType);
    parameters().writeDword("SupplyRange", supplyRange);
    ASSERT_EQ(startDriver(), STATUS_SUCCESS);
    ASSERT_TRUE(open());
  }
  // The status is read straight after the send, so this suits only codes that complete at once.
  NTSTATUS voltages(ULONG code, ULONG vr, ULONG v1) {
    return send(code, AnalyzerSettings{vr, v1, 0}, sizeof(AnalyzerSettings))->status();
  }
  AnalyzerSettings currentWords() {
    auto request = send(AcqdrvIoctlGet_V0V1, nullptr, 0, sizeof(AnalyzerSettings));
    AnalyzerSettings words;
    std::memcpy(&words, request->output().data(), sizeof words);
    return words;
  }
};

struct Q46Case {
  ULONG range;
  ULONG vr;
  std::vector<WORD> words;
};

// The 18-bit value goes out as bits 2-9, bits 10-17, and then bits 0-1 shifted up by two beside
// the range bits. For 0x2A5A6 the upper sixteen bits are 0xA969, giving 0x69 and 0xA9; the low
// bits 2 become 8, and range One adds 2, giving 0x0A.
TEST_F(PortWordTest, Q46RetardVoltageTakesThreeWordsWithTheRangeBits) {
  const Q46Case cases[] = {
      {RANGEQ46_Zero, 0x3FFFF, {0x84FF, 0x85FF, 0x860F}},
      {RANGEQ46_Two, 0x00001, {0x8400, 0x8500, 0x8604}},
      {RANGEQ46_One, 0x2A5A6, {0x8469, 0x85A9, 0x860A}},
  };
  for (const Q46Case& c : cases) {
    start(SUPPLY_Q46, c.range);
    // V1 is passed as 0xFFFF so that a stray write of it would show in the latched words and in
    // the reported lV1.
    EXPECT_EQ(voltages(AcqdrvIoctlSet_V0, c.vr, 0xFFFF), STATUS_SUCCESS);
    EXPECT_EQ(latched(sim::Board::Supply), c.words) << std::hex << c.vr;
    EXPECT_EQ(boards_->vrWord(), c.vr);
    EXPECT_EQ(currentWords().lVr, c.vr);
    EXPECT_EQ(currentWords().lV1, 0u) << "Set_V0 wrote V1";
    stopDriver();
  }
}

// 0x12345 goes out as 0x45 and 0x23, so the board holds 0x2345 while the driver still reports
// 0x12345.
TEST_F(PortWordTest, Q41RetardVoltageDropsTheBitsAboveSixteenButKeepsTheWordAsGiven) {
  start(SUPPLY_Q41);
  EXPECT_EQ(voltages(AcqdrvIoctlSet_V0, 0x12345, 0), STATUS_SUCCESS);
  EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8445, 0x8523}));
  EXPECT_EQ(currentWords().lVr, 0x12345u);
  EXPECT_EQ(boards_->vrWord(), 0x2345u);
}

// V1 goes out low byte first: 0x1234 becomes 0x34 and 0x12. The Vr of 0xFFFF must be ignored.
TEST_F(PortWordTest, LensVoltageIsTheSameTwoWordsOnEverySupply) {
  for (ULONG type : {SUPPLY_Q41, SUPPLY_Q41B, SUPPLY_Q46}) {
    start(type);
    EXPECT_EQ(voltages(AcqdrvIoctlSet_V1, 0xFFFF, 0x1234), STATUS_SUCCESS);
    EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8834, 0x8912})) << type;
    EXPECT_EQ(currentWords().lV1, 0x1234u);
    EXPECT_EQ(currentWords().lVr, 0u);
    stopDriver();
  }
}

TEST_F(PortWordTest, PairWriteIsTheModelsVrThenV1) {
  start(SUPPLY_Q46, RANGEQ46_Zero);
  EXPECT_EQ(voltages(AcqdrvIoctlSet_V0V1, 0x00004, 0x0201), STATUS_SUCCESS);
  // Vr 4 shifted down by two is 1, and its low bits 0 leave just the 3 of range Zero; V1 0x0201
  // follows as 0x01 and 0x02.
  EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8401, 0x8500, 0x8603, 0x8801, 0x8902}));
  EXPECT_EQ(boards_->vrWord(), 4u);
  EXPECT_EQ(boards_->v1Word(), 0x0201u);
}

struct ResolutionCase {
  ULONG supply;
  std::vector<WORD> words;  // for resolutions 0 to 4
};

// All five indexes go to one driver in turn. On the Q41 types index 4 falls back to 3, so 0x8601
// is sent twice.
TEST_F(PortWordTest, ResolutionWordsOfEachSupplyModel) {
  const ResolutionCase cases[] = {
      {SUPPLY_Q46, {0x8A08, 0x8A04, 0x8A02, 0x8A01, 0x8600}},
      {SUPPLY_Q41, {0x8608, 0x8604, 0x8602, 0x8601, 0x8601}},
      {SUPPLY_Q41B, {0x8608, 0x8604, 0x8602, 0x8601, 0x8601}},
  };
  for (const ResolutionCase& c : cases) {
    start(c.supply);
    for (USHORT index = 0; index < 5; ++index) {
      EXPECT_EQ(send(AcqdrvIoctlSetResolutionImmediate, SpectrometerSettings{index, 0, 0, 0}, 0)->status(),
                STATUS_SUCCESS);
      EXPECT_EQ(boards_->resolution(), c.supply == SUPPLY_Q46 ? index : std::min<unsigned>(index, 3));
    }
    EXPECT_EQ(latched(sim::Board::Supply), c.words) << c.supply;
    stopDriver();
  }
}

// The request for 4 is compared with the recorded 3, differs each time and is therefore written
// each time.
TEST_F(PortWordTest, ResolutionFourOnAQ41IsRecordedAsThreeSoAskingAgainWritesAgain) {
  start(SUPPLY_Q41);
  for (int i = 0; i < 2; ++i) send(AcqdrvIoctlSetResolutionImmediate, SpectrometerSettings{4, 0, 0, 0}, 0);
  EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8601, 0x8601}));
  // Index 3 is the one set: unchanged and, after its settle time, nothing is written.
  clock_.advance(12000);
  send(AcqdrvIoctlSetResolutionImmediate, SpectrometerSettings{3, 0, 0, 0}, 0);
  EXPECT_EQ(latched(sim::Board::Supply).size(), 2u);
}

// Each data word takes four port accesses: control at rest (16), data, control 0, control back to
// 16.
TEST_F(PortWordTest, StrobedWriteTogglesTheWriteStrobeAroundTheDataWord) {
  start(SUPPLY_Q41);
  // Drops the accesses made while the driver started, so that the journal begins with this
  // command.
  boards_->clearJournal();
  voltages(AcqdrvIoctlSet_V1, 0, 0x0000);
  // 1000 is the virtual clock's starting time, which does not move during the write.
  const std::vector<sim::PortAccess> firstWord = {
      {1000, true, false, supplyBase + 2, 16},
      {1000, true, true, supplyBase, 0x8800},
      {1000, true, false, supplyBase + 2, 0},
      {1000, true, false, supplyBase + 2, 16},
  };
  const auto accesses = boards_->portAccesses();
  // V1 takes two data words of four accesses each; only the first group is compared in full.
  ASSERT_EQ(accesses.size(), 8u);
  EXPECT_EQ(std::vector<sim::PortAccess>(accesses.begin(), accesses.begin() + 4), firstWord);
}

}  // namespace
}  // namespace acqdrv_test

/*
 * Sends control codes to a driver over simulated boards and checks the status, byte count and data
 * that come back, and the words the boards latched. A table covers the limits on lengths and
 * values, with a fresh driver for each row. The accessory tests instead run a sequence of commands
 * on one driver, where a step starts from the word left by the one before. Reads and SetResolution
 * stay pending until the test advances the virtual clock.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AcqdrvFixture.h"

namespace acqdrv_test {
namespace {

// Copies raw memory, padding included, so it suits records that have none.
std::vector<BYTE> bytes(const void* data, std::size_t size) {
  auto first = static_cast<const BYTE*>(data);
  return {first, first + size};
}

// For plain records only: a vector passed here would give the bytes of the vector object, not
// those of its elements.
template <class Record>
std::vector<BYTE> bytes(const Record& record) {
  return bytes(&record, sizeof record);
}

std::vector<BYTE> dword(ULONG value) { return bytes(value); }

// Voltages and settle time stay zero, so a CollectData row starts counting at once, without the
// lens timer.
std::vector<BYTE> readInput(ULONG accumMs) {
  DataPoint point{};
  point.lAccumMs = accumMs;
  point.ID = 77;
  return bytes(point);
}

// The code takes a whole SpectrometerSettings; a bare four-byte index is refused, as the
// "SetResolution input 4" row shows.
std::vector<BYTE> resolution(USHORT index) { return bytes(SpectrometerSettings{index, 0, 0, 0}); }

// The same record is input and reply: a port read returns the number it was given, with the value
// replaced by what was read.
std::vector<BYTE> port(USHORT number, USHORT value = 0) { return bytes(PortRecord{number, value}); }

struct Case {
  const char* name;
  ULONG code;
  std::vector<BYTE> input;
  // The size of the caller's buffer, which may be larger than the byte count returned.
  DWORD outputSize;
  NTSTATUS status;
  DWORD returned;
  std::vector<BYTE> output;  // when given, the output's first bytes
};

// Rows sit on both sides of a limit: 32767 ms is accepted and 32768 refused, spot 8 accepted and 9
// refused. CollectData takes an output larger than its 276-byte record, while DetectorRead wants
// the exact size, yet allows a count time of 0. A word at accessoryBase + 3 would cover ports 771
// and 772 and is refused. The supply control row passes 0xABCD in and gets 16, which shows that
// the value is replaced.
const Case cases[] = {
    {"CollectData output 300", AcqdrvIoctlCollectData, readInput(100), 300, STATUS_SUCCESS, 276, {}},
    {"CollectData output 275", AcqdrvIoctlCollectData, readInput(100), 275, STATUS_INVALID_BUFFER_SIZE, 0, {}},
    {"CollectData input 275", AcqdrvIoctlCollectData, std::vector<BYTE>(275), 276, STATUS_INVALID_BUFFER_SIZE, 0, {}},
    {"CollectData lAccumMs 0", AcqdrvIoctlCollectData, readInput(0), 276, STATUS_INVALID_PARAMETER, 0, {}},
    {"CollectData lAccumMs 32767", AcqdrvIoctlCollectData, readInput(32767), 276, STATUS_SUCCESS, 276, {}},
    {"CollectData lAccumMs 32768", AcqdrvIoctlCollectData, readInput(32768), 276, STATUS_INVALID_PARAMETER, 0, {}},
    {"CollectData lAccumMs 40000", AcqdrvIoctlCollectData, readInput(40000), 276, STATUS_INVALID_PARAMETER, 0, {}},
    {"DetectorRead", AcqdrvIoctlDetectorRead, readInput(200), 276, STATUS_SUCCESS, 276, {}},
    {"DetectorRead lAccumMs 0", AcqdrvIoctlDetectorRead, readInput(0), 276, STATUS_SUCCESS, 276, {}},
    {"DetectorRead output 300", AcqdrvIoctlDetectorRead, readInput(200), 300, STATUS_INVALID_PARAMETER, 0, {}},
    {"DetectorRead lAccumMs 40000", AcqdrvIoctlDetectorRead, readInput(40000), 276, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetResolution 3", AcqdrvIoctlSetResolution, resolution(3), 0, STATUS_SUCCESS, 0, {}},
    {"SetResolution 5", AcqdrvIoctlSetResolution, resolution(5), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetResolution with output", AcqdrvIoctlSetResolution, resolution(1), 4, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetResolution input 4", AcqdrvIoctlSetResolution, dword(1), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetSupplyType", AcqdrvIoctlSetSupplyType, dword(2), 0, STATUS_NOT_IMPLEMENTED, 0, {}},
    {"SetResolutionImmediate 1", AcqdrvIoctlSetResolutionImmediate, resolution(1), 0, STATUS_SUCCESS, 0, {}},
    {"SetResolutionImmediate 5", AcqdrvIoctlSetResolutionImmediate, resolution(5), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetResSettleTime", AcqdrvIoctlSetResSettleTime, dword(500), 0, STATUS_SUCCESS, 0, {}},
    {"SetResSettleTime with output", AcqdrvIoctlSetResSettleTime, dword(500), 4, STATUS_INVALID_PARAMETER, 0, {}},
    {"GetResSettleTime", AcqdrvIoctlGetResSettleTime, {}, 4, STATUS_SUCCESS, 4, dword(12000)},
    {"GetResSettleTime output 8", AcqdrvIoctlGetResSettleTime, {}, 8, STATUS_INVALID_PARAMETER, 0, {}},
    {"Set_V0V1", AcqdrvIoctlSet_V0V1, bytes(AnalyzerSettings{0x1234, 0x5678, 9}), 12, STATUS_SUCCESS, 12,
     bytes(AnalyzerSettings{0x1234, 0x5678, 9})},
    {"Set_V0V1 without output",
     AcqdrvIoctlSet_V0V1,
     bytes(AnalyzerSettings{1, 2, 0}),
     0,
     STATUS_INVALID_PARAMETER,
     0,
     {}},
    {"Set_V0", AcqdrvIoctlSet_V0, bytes(AnalyzerSettings{1, 2, 0}), 12, STATUS_SUCCESS, 12, {}},
    {"Set_V1 input 8", AcqdrvIoctlSet_V1, std::vector<BYTE>(8), 12, STATUS_INVALID_PARAMETER, 0, {}},
    {"Get_V0V1 before any write", AcqdrvIoctlGet_V0V1, {}, 12, STATUS_SUCCESS, 12, bytes(AnalyzerSettings{0, 0, 0})},
    {"XRay_Enable", AcqdrvIoctlXRay_Enable, dword(1), 0, STATUS_SUCCESS, 0, {}},
    {"XRay_Enable input 2", AcqdrvIoctlXRay_Enable, std::vector<BYTE>(2), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"Xray_Set_Spot 8", AcqdrvIoctlXray_Set_Spot, dword(8), 0, STATUS_SUCCESS, 0, {}},
    {"Xray_Set_Spot 9", AcqdrvIoctlXray_Set_Spot, dword(9), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"Set_Aperture inner", AcqdrvIoctlSet_Aperture, dword(AP_INNER), 0, STATUS_SUCCESS, 0, {}},
    {"Set_Aperture none to both", AcqdrvIoctlSet_Aperture, dword(AP_BOTH), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"Set_Aperture 3", AcqdrvIoctlSet_Aperture, dword(3), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"SetInterlock", AcqdrvIoctlSetInterlock, dword(1), 0, STATUS_SUCCESS, 0, {}},
    {"SetFG", AcqdrvIoctlSetFG, dword(1), 0, STATUS_SUCCESS, 0, {}},
    {"SetIonGun", AcqdrvIoctlSetIonGun, dword(0), 0, STATUS_SUCCESS, 0, {}},
    {"GetAccessoryWord", AcqdrvIoctlGetAccessoryWord, {}, 4, STATUS_SUCCESS, 4, dword(0)},
    {"GetAccessoryWord with input", AcqdrvIoctlGetAccessoryWord, dword(0), 4, STATUS_INVALID_PARAMETER, 0, {}},
    {"PutAccessoryMask", AcqdrvIoctlPutAccessoryMask, dword(0xFF), 0, STATUS_SUCCESS, 0, {}},
    {"GetAccessoryMask", AcqdrvIoctlGetAccessoryMask, {}, 4, STATUS_SUCCESS, 4, dword(0)},
    {"byte write", AcqdrvIoctlWritePortByte, port(accessoryBase), 0, STATUS_NOT_IMPLEMENTED, 0, {}},
    {"ReadPortByte supply control", AcqdrvIoctlReadPortByte, port(supplyBase + 2, 0xABCD), 4, STATUS_SUCCESS, 4,
     port(supplyBase + 2, 16)},
    {"ReadPortWord counter status", AcqdrvIoctlReadPortWord, port(counterBase + 4), 4, STATUS_SUCCESS, 4,
     port(counterBase + 4, 0)},
    {"ReadPortWord outside the boards", AcqdrvIoctlReadPortWord, port(0x3F8), 4, STATUS_INVALID_PARAMETER, 0, {}},
    {"ReadPortWord across a range's end",
     AcqdrvIoctlReadPortWord,
     port(accessoryBase + 3),
     4,
     STATUS_INVALID_PARAMETER,
     0,
     {}},
    {"WritePortWord accessory data", AcqdrvIoctlWritePortWord, port(accessoryBase, 7), 0, STATUS_SUCCESS, 0, {}},
    {"WritePortWord outside the boards", AcqdrvIoctlWritePortWord, port(0x20, 7), 0, STATUS_INVALID_PARAMETER, 0, {}},
    {"code between two served ones", AcqdrvIoctlCollectData + 2, readInput(100), 276, STATUS_NOT_IMPLEMENTED, 0, {}},
    {"code after the last", AcqdrvIoctl(24), {}, 0, STATUS_NOT_IMPLEMENTED, 0, {}},
    {"code of another device type",
     CTL_CODE(0x23, 0xBE8, METHOD_BUFFERED, FILE_ANY_ACCESS),
     readInput(100),
     276,
     STATUS_NOT_IMPLEMENTED,
     0,
     {}},
};

class ControlCodeTest : public AcqdrvTest {};

// Loads and unloads the driver for each row, so the rows are independent: "Get_V0V1 before any
// write" and the aperture rows rely on starting from zero.
TEST_F(ControlCodeTest, EachCodeChecksItsLengthsAndValuesAndReturnsItsStatusAndByteCount) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(startDriver(), STATUS_SUCCESS);
    ASSERT_TRUE(open());
    auto request = send(c.code, c.input.data(), static_cast<DWORD>(c.input.size()), c.outputSize);
    // The longest accepted count takes 32767 ms and a resolution change settles for 12000 ms by
    // default, so 40000 ms brings a pending row to its end.
    if (request->pending()) clock_.advance(40000);
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->status(), c.status);
    EXPECT_EQ(request->bytes(), c.returned);
    // Only the given bytes are compared; an empty expectation means that the output is not
    // checked, not that it must be empty.
    if (!c.output.empty()) {
      // Guards the comparison below, which would otherwise read past a shorter output.
      ASSERT_GE(request->output().size(), c.output.size());
      EXPECT_TRUE(std::equal(c.output.begin(), c.output.end(), request->output().begin()));
    }
    // A request must be checked in full before the first port write, so a refused one leaves no
    // latched word on the three boards.
    if (!NT_SUCCESS(c.status)) {
      EXPECT_TRUE(latched(sim::Board::Counter).empty() && latched(sim::Board::Supply).empty() &&
                  latched(sim::Board::Accessory).empty())
          << "a refused request wrote to a board";
    }
    stopDriver();
  }
}

// Follows one read to its end and checks that the driver replaced the counts but kept the caller's
// own fields.
TEST_F(ControlCodeTest, ReadReturnsTheCallersIdentifierAndTheCounts) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  // V1 is chosen to match Vr so that the simulated lens lets electrons through; without that the
  // total could be zero. The settle time of 0 starts the count within the send.
  auto request = send(AcqdrvIoctlCollectData, readRecord(4000, v1OnLine(4000), 0, 500, 0xCAFE), sizeof(DataPoint));
  ASSERT_TRUE(request->pending());
  // Exactly the count time: the read must finish on the board's interrupt and not wait for the
  // time-out, which is at least two ticks away.
  clock_.advance(500);
  ASSERT_TRUE(request->done());
  const DataPoint point = request->point();
  EXPECT_EQ(point.ID, 0xCAFEu);
  EXPECT_EQ(point.lAccumMs, 500u);
  // The counts are summed because their spread over the channels depends on the simulated
  // spectrum; only their presence matters.
  unsigned total = 0;
  for (auto count : point.data) total += count;
  EXPECT_GT(total, 0u);
}

// The fixture's handle blocks a second open with ERROR_ACCESS_DENIED, and closing it must make the
// device available again.
TEST_F(ControlCodeTest, OnlyOneHandleAtATime) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  // Opened directly and not through open(), which would overwrite the fixture's handle.
  HANDLE second = CreateFile("\\\\.\\VornAccum0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  close();
  second = CreateFile("\\\\.\\VornAccum0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
}

// Spot s: bits 0-3 and 6 of the word.
TEST_F(ControlCodeTest, SpotPatternsLeaveTheOtherBitsAlone) {
  // Indexed by spot number; bit 6 is set in each pattern, and the low four bits tell the spots
  // apart.
  const ULONG patterns[] = {0x4F, 0x46, 0x45, 0x44, 0x43, 0x4E, 0x4D, 0x4C, 0x4B};
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  // Sets bits outside the spot field first, so that a spot command which wrote the whole word
  // would be noticed. For X-ray enable and interlock it is the value 0 that sets the bit.
  ASSERT_EQ(immediate(AcqdrvIoctlSetFG, 1), STATUS_SUCCESS);
  ASSERT_EQ(immediate(AcqdrvIoctlXRay_Enable, 0), STATUS_SUCCESS);
  ASSERT_EQ(immediate(AcqdrvIoctlSetInterlock, 0), STATUS_SUCCESS);
  const ULONG others = AccessoryFloodGunOn | AccessoryXRayStandby | AccessoryInterlockOff;
  // Spots are revisited in both directions because a pattern must replace the old one, not be
  // added to it: going from spot 0 (0x4F) to spot 1 (0x46) has to clear bits 0 and 3.
  for (ULONG spot : {3u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0u}) {
    ASSERT_EQ(immediate(AcqdrvIoctlXray_Set_Spot, spot), STATUS_SUCCESS);
    const ULONG word = query(AcqdrvIoctlGetAccessoryWord);
    EXPECT_EQ(word & AccessorySpotBits, patterns[spot]) << "spot " << spot;
    EXPECT_EQ(word & ~AccessorySpotBits, others) << "spot " << spot;
    // With no mask set, the board holds the same word that the driver reports.
    EXPECT_EQ(boards_->accessoryWord(), word);
  }
}

// Each command sets its bit and then clears it, so the whole word can be compared at every step.
// X-ray enable, ion gun and interlock set their bit for 0, the flood gun for 1; enabling with 5
// shows that a value other than 1 also counts as on.
TEST_F(ControlCodeTest, AccessoryBitsFollowTheirCommands) {
  struct Step {
    ULONG code;
    ULONG value;
    ULONG word;
  } steps[] = {
      {AcqdrvIoctlXRay_Enable, 0, 0x0080},  {AcqdrvIoctlXRay_Enable, 5, 0x0000},  {AcqdrvIoctlSetIonGun, 0, 0x0020},
      {AcqdrvIoctlSetIonGun, 1, 0x0000},    {AcqdrvIoctlSetFG, 1, 0x0010},        {AcqdrvIoctlSetFG, 0, 0x0000},
      {AcqdrvIoctlSetInterlock, 0, 0x4000}, {AcqdrvIoctlSetInterlock, 1, 0x0000},
  };
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  for (const Step& step : steps) {
    ASSERT_EQ(immediate(step.code, step.value), STATUS_SUCCESS);
    EXPECT_EQ(query(AcqdrvIoctlGetAccessoryWord), step.word);
    EXPECT_EQ(boards_->accessoryWord(), step.word);
  }
}

// The order of the steps matters, since whether a setting is accepted depends on the one before.
// Both is refused from none and none from both; after a refusal the bits must still be those of
// the last accepted step, such as 0x300 in the fourth.
TEST_F(ControlCodeTest, ApertureMovesThroughInnerBetweenNoneAndBoth) {
  struct Step {
    ULONG setting;
    NTSTATUS status;
    ULONG bits;
  } steps[] = {
      {AP_BOTH, STATUS_INVALID_PARAMETER, 0x000}, {AP_INNER, STATUS_SUCCESS, 0x200}, {AP_BOTH, STATUS_SUCCESS, 0x300},
      {AP_NONE, STATUS_INVALID_PARAMETER, 0x300}, {AP_INNER, STATUS_SUCCESS, 0x200}, {AP_NONE, STATUS_SUCCESS, 0x000},
  };
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  for (const Step& step : steps) {
    EXPECT_EQ(immediate(AcqdrvIoctlSet_Aperture, step.setting), step.status);
    EXPECT_EQ(query(AcqdrvIoctlGetAccessoryWord) & AccessoryApertureBits, step.bits);
  }
  // Only the accepted changes reached the board.
  EXPECT_EQ(latched(sim::Board::Accessory), (std::vector<WORD>{0x200, 0x300, 0x200, 0x000}));
}

// The mask is exclusive-ored into the word on its way to the board, while the driver keeps and
// reports the word without it.
TEST_F(ControlCodeTest, MaskChangesWhatTheBoardGetsFromTheNextWriteOn) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  ASSERT_EQ(immediate(AcqdrvIoctlXRay_Enable, 0), STATUS_SUCCESS);
  ASSERT_EQ(immediate(AcqdrvIoctlPutAccessoryMask, 0x00FF), STATUS_SUCCESS);
  EXPECT_EQ(query(AcqdrvIoctlGetAccessoryWord), 0x0080u);
  EXPECT_EQ(query(AcqdrvIoctlGetAccessoryMask), 0x00FFu);
  // Still the single word from the X-ray command: setting the mask writes nothing by itself.
  EXPECT_EQ(latched(sim::Board::Accessory), std::vector<WORD>{0x0080});
  // The flood gun is already off, so the word does not change, but the command writes it again and
  // the mask takes effect: 0x0080 ^ 0x00FF = 0x007F.
  ASSERT_EQ(immediate(AcqdrvIoctlSetFG, 0), STATUS_SUCCESS);
  EXPECT_EQ(latched(sim::Board::Accessory), (std::vector<WORD>{0x0080, 0x007F}));
  EXPECT_EQ(query(AcqdrvIoctlGetAccessoryWord), 0x0080u);
}

}  // namespace
}  // namespace acqdrv_test

// Port operations on the counter, analyzer supply and accessory boards.
#include "Acqdrv/CAcqdrv.h"

#include <algorithm>

#include "kernel/Clock.h"
#include "kernel/PortIo.h"

namespace {

// Offsets from a board's mapped base. Only the counter board's status word is read at base + 4:
// its range is 6 ports long, while the other two boards have 4 and end before that offset.
constexpr ULONG dataPort = 0;
constexpr ULONG controlPort = 2;
constexpr ULONG statusPort = 4;
// Both strobes are XORed into a board's idle control byte, so a pulse flips the bit whatever its
// idle level: idle 0x00 pulses to 0x10, idle 0x10 pulses to 0x00.
constexpr BYTE writeStrobe = 0x10;
constexpr BYTE readStrobe = 0x01;

constexpr WORD counterReset = 0x8002;
constexpr WORD counterStart = 0x9001;
constexpr WORD countTimeBits = 0x7FFF;

// Range bits of the third Q46 retard-voltage word.
WORD rangeBits(ULONG range) {
  switch (range) {
    case RANGEQ46_Zero: return 3;
    case RANGEQ46_One: return 2;
    default: return 0;
  }
}

}  // namespace

// The word must be on the data port before the strobe bit flips and must stay there until it flips
// back. The two 10 µs stalls make each word cost at least 20 µs.
void CAcqdrv::StrobedWrite(ULONG base, BYTE control, WORD word) {
  WRITE_PORT_UCHAR(base + controlPort, control);
  WRITE_PORT_USHORT(base + dataPort, word);
  WRITE_PORT_UCHAR(base + controlPort, control ^ writeStrobe);
  KeStallExecutionProcessor(10);
  WRITE_PORT_UCHAR(base + controlPort, control);
  KeStallExecutionProcessor(10);
}

void CAcqdrv::GPIO_12_output(WORD word) { StrobedWrite(mGPIO12MappedAddress.base, mCtl12Null, word); }

void CAcqdrv::GPIO_13_output(WORD word) { StrobedWrite(mGPIO13MappedAddress.base, mCtl13Null, word); }

void CAcqdrv::GPIO_14_output(WORD word) {
  // The mask inverts bits only on the way out, and the stored pattern stays logical: pattern
  // 0x0010 with mask 0x00FF sends 0x00EF. The caller holds mGPIO14Lock, which guards the mask.
  StrobedWrite(mGPIO14MappedAddress.base, mCtl14Null, word ^ static_cast<WORD>(mAccessoryBitMask & 0xFFFF));
}

void CAcqdrv::GPIO_12_Reset() { GPIO_12_output(counterReset); }

void CAcqdrv::GPIO_12_Start() { GPIO_12_output(counterStart); }

void CAcqdrv::GPIO_12_Write_Time(ULONG milliseconds) {
  GPIO_12_output(static_cast<WORD>(milliseconds & countTimeBits));
}

WORD CAcqdrv::GPIO_12_ReadStatus() { return READ_PORT_USHORT(mGPIO12MappedAddress.base + statusPort); }

void CAcqdrv::GPIO_12_Read_Buffer(std::uint16_t* destination) {
  const ULONG base = mGPIO12MappedAddress.base;
  // Each word needs its own idle-then-strobe cycle of 2 µs, so the read-out stalls for 256 µs. A
  // null destination still clocks out all 128 words and drops them.
  for (int element = DataPointChannels - 1; element >= 0; --element) {
    WRITE_PORT_UCHAR(base + controlPort, mCtl12Null);
    KeStallExecutionProcessor(1);
    WRITE_PORT_UCHAR(base + controlPort, mCtl12Null ^ readStrobe);
    KeStallExecutionProcessor(1);
    const WORD word = READ_PORT_USHORT(base + dataPort);
    if (destination) destination[element] = word;
  }
}

void CAcqdrv::XpsSetQ46Vr(ULONG vr) {
  std::lock_guard board(mGPIO13Lock);
  // Sends 18 bits of vr in three words: bits 2-9, bits 10-17, then bits 0-1 beside the range bits.
  // For vr 0x2ABCD and range zero these are 0x84F3, 0x85AA and 0x8607.
  GPIO_13_output(static_cast<WORD>(0x8400 | ((vr & 0x3FC) >> 2)));
  GPIO_13_output(static_cast<WORD>(0x8500 | ((vr >> 10) & 0xFF)));
  GPIO_13_output(static_cast<WORD>(0x8600 | ((vr & 3) << 2) | rangeBits(mRangeQ46)));
  mVrCurrent = vr;
}

void CAcqdrv::XpsSetQ41Vr(ULONG vr) {
  std::lock_guard board(mGPIO13Lock);
  GPIO_13_output(static_cast<WORD>(0x8400 | (vr & 0xFF)));
  GPIO_13_output(static_cast<WORD>(0x8500 | ((vr & 0xFF00) >> 8)));
  mVrCurrent = vr;
}

void CAcqdrv::XpsSetQ41V1(ULONG v1) {
  std::lock_guard board(mGPIO13Lock);
  GPIO_13_output(static_cast<WORD>(0x8800 | (v1 & 0xFF)));
  GPIO_13_output(static_cast<WORD>(0x8900 | ((v1 & 0xFF00) >> 8)));
  mV1Current = v1;
}

void CAcqdrv::XpsSetQ46VrV1(ULONG vr, ULONG v1) {
  // The single setters lock mGPIO13Lock again, which works because it is recursive. Holding it
  // here keeps another supply command from slipping in between the two voltages.
  std::lock_guard board(mGPIO13Lock);
  XpsSetQ46Vr(vr);
  XpsSetQ41V1(v1);
}

void CAcqdrv::XpsSetQ41VrV1(ULONG vr, ULONG v1) {
  std::lock_guard board(mGPIO13Lock);
  XpsSetQ41Vr(vr);
  XpsSetQ41V1(v1);
}

void CAcqdrv::_XpsSetResolution(USHORT resolution) {
  const USHORT highest = mSupplyType == SUPPLY_Q46 ? 4 : 3;
  // Setting 4 exists only on a Q46 supply. On the others it is stored and sent as 3.
  const USHORT setting = std::min(resolution, highest);
  std::lock_guard board(mGPIO13Lock);
  mResSetting = setting;
  GPIO_13_output(mResolutionCommandWords[setting]);
  m_ResClockOK = KeQueryTickCount() + ResolutionSettleTicks();
}

ULONGLONG CAcqdrv::ResolutionSettleTicks() const {
  // Milliseconds become 100 ns units and then clock ticks, rounded down. With an increment of
  // 156250, 12000 ms give 768 ticks. The cast comes first because the product passes 32 bits from
  // about 429,497 ms on.
  return static_cast<ULONGLONG>(mResolutionSettleMs.load()) * 10000 / KeQueryTimeIncrement();
}

void CAcqdrv::WriteAccessoryWord(ULONG pattern) {
  mAccessoryBitPattern = pattern;
  GPIO_14_output(static_cast<WORD>(pattern & 0xFFFF));
}

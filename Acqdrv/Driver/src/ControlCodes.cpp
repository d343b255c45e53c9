// Dispatch of the control codes: the checks of the queued codes and the codes
// that complete at once.
#include <cstring>

#include "Acqdrv/CAcqdrv.h"
#include "kernel/Clock.h"
#include "kernel/PortIo.h"

namespace {

// The longest dwell the counter board can count, in ms.
constexpr ULONG longestCount = 0x7FFF;

// Copies the record out because a buffered request uses SystemBuffer for both input and output, so
// a reply would overwrite it. The caller must have checked the input length first, as nothing here
// does.
template <class Record>
Record input(const IRP& irp) {
  Record record;
  std::memcpy(&record, irp.SystemBuffer, sizeof record);
  return record;
}

// Information tells the I/O layer how many bytes to hand back. Without it, the 0 set in
// DispatchControl would stand and the client would get no data. The caller checks the output
// length beforehand.
template <class Record>
NTSTATUS output(IRP& irp, const Record& record) {
  std::memcpy(irp.SystemBuffer, &record, sizeof record);
  irp.IoStatus.Information = sizeof record;
  return STATUS_SUCCESS;
}

// Lengths must match exactly, so a larger buffer is refused just like a smaller one.
bool lengths(const IRP& irp, ULONG in, ULONG out) {
  return irp.InputBufferLength == in && irp.OutputBufferLength == out;
}

// Works on the logical word and leaves the bits outside 8-9 alone. AP_INNER clears both bits
// before setting bit 9, so 0x0300 becomes 0x0200.
ULONG SetApertureBits(ULONG word, ULONG setting) {
  switch (setting) {
    case AP_NONE: return word & ~AccessoryApertureBits;
    case AP_INNER: return (word & ~AccessoryApertureBits) | 0x0200;
    case AP_BOTH: return word | AccessoryApertureBits;
    default: return word;
  }
}

// Bits 0-3 that a spot clears, after bits 0-3 and 6 have been set.
ULONG spotClearBits(ULONG spot) {
  // Spots 1-4 clear the patterns 9-12 and spots 5-8 clear 1-4. From the full 0x4F, spot 1 leaves
  // 0x46 and spot 5 leaves 0x4E. Spot 0 clears nothing.
  if (spot == 0) return 0;
  return spot <= 4 ? spot + 8 : spot - 4;
}

}  // namespace

// STATUS_PENDING from a check means that the request is valid and must be queued for StartIo. With
// any other status the request is completed here, so a handler must not return STATUS_PENDING
// unless it wants queueing.
NTSTATUS CAcqdrv::DispatchControl(IRP& irp) {
  irp.IoStatus.Information = 0;
  NTSTATUS status;
  switch (irp.IoControlCode) {
    // The :: is needed because member functions of the same names hide the control-code constants
    // inside the class.
    case ::AcqdrvIoctlCollectData: status = CollectDataCheckParameters(irp); break;
    case ::AcqdrvIoctlSetResolution: status = SetResolutionCheckParameters(irp); break;
    case ::AcqdrvIoctlDetectorRead: status = DetectorReadCheckParameters(irp); break;
    default: status = ImmediateControl(irp);
  }
  if (status == STATUS_PENDING) {
    // Once queued, the request may be finished by another path at any time, so it is not touched
    // again here.
    StartPacket(irp);
    return STATUS_PENDING;
  }
  irp.IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // Returns the local copy, because the request no longer belongs to the driver after
  // IoCompleteRequest.
  return status;
}

// Accepts an output buffer longer than the record but refuses a dwell of 0.
// DetectorReadCheckParameters does the reverse: exact lengths, and a dwell of 0 is allowed.
NTSTATUS CAcqdrv::CollectDataCheckParameters(IRP& irp) {
  if (irp.InputBufferLength != sizeof(DataPoint) || irp.OutputBufferLength < sizeof(DataPoint))
    return STATUS_INVALID_BUFFER_SIZE;
  const ULONG dwell = input<DataPoint>(irp).lAccumMs;
  if (dwell == 0 || dwell > longestCount) return STATUS_INVALID_PARAMETER;
  return STATUS_PENDING;
}

NTSTATUS CAcqdrv::DetectorReadCheckParameters(IRP& irp) {
  // The length test must come first: only when it passes does || go on to read the record from the
  // buffer.
  if (!lengths(irp, sizeof(DataPoint), sizeof(DataPoint)) || input<DataPoint>(irp).lAccumMs > longestCount)
    return STATUS_INVALID_PARAMETER;
  return STATUS_PENDING;
}

// Gives success only when the requested resolution is already set and its settle time has passed.
// A different resolution, or the same one still settling, gives STATUS_PENDING.
NTSTATUS CAcqdrv::SetResolutionCheckParameters(IRP& irp) {
  if (!lengths(irp, sizeof(SpectrometerSettings), 0)) return STATUS_INVALID_PARAMETER;
  const USHORT resolution = input<SpectrometerSettings>(irp).resolution;
  if (resolution >= 5) return STATUS_INVALID_PARAMETER;
  if (resolution != mResSetting) return STATUS_PENDING;
  return KeQueryTickCount() >= m_ResClockOK ? STATUS_SUCCESS : STATUS_PENDING;
}

NTSTATUS CAcqdrv::ImmediateControl(IRP& irp) {
  switch (irp.IoControlCode) {
    case ::AcqdrvIoctlSetResolutionImmediate: return AcqdrvIoctlSetResolutionImmediate(irp);
    case ::AcqdrvIoctlSetResSettleTime: return AcqdrvIoctlSetResSettleTime(irp);
    case ::AcqdrvIoctlGetResSettleTime: return AcqdrvIoctlGetResSettleTime(irp);
    case ::AcqdrvIoctlSet_V0V1: return AcqdrvIoctlSet_V0V1(irp);
    case ::AcqdrvIoctlSet_V0: return AcqdrvIoctlSet_V0(irp);
    case ::AcqdrvIoctlSet_V1: return AcqdrvIoctlSet_V1(irp);
    case ::AcqdrvIoctlGet_V0V1: return AcqdrvIoctlGet_V0V1(irp);
    // The last argument is the polarity. Standby, interlock and ion gun are "off" bits, so a
    // nonzero input clears them, while the flood gun bit is set by a nonzero input.
    case ::AcqdrvIoctlXRay_Enable: return AcqdrvIoctlAccessoryBit(irp, AccessoryXRayStandby, false);
    case ::AcqdrvIoctlXray_Set_Spot: return AcqdrvIoctlXray_Set_Spot(irp);
    case ::AcqdrvIoctlSet_Aperture: return AcqdrvIoctlSet_Aperture(irp);
    case ::AcqdrvIoctlSetInterlock: return AcqdrvIoctlAccessoryBit(irp, AccessoryInterlockOff, false);
    case ::AcqdrvIoctlSetFG: return AcqdrvIoctlAccessoryBit(irp, AccessoryFloodGunOn, true);
    case ::AcqdrvIoctlSetIonGun: return AcqdrvIoctlAccessoryBit(irp, AccessoryIonGunOff, false);
    case ::AcqdrvIoctlGetAccessoryWord: return AcqdrvIoctlGetAccessoryWord(irp);
    case ::AcqdrvIoctlPutAccessoryMask: return AcqdrvIoctlPutAccessoryMask(irp);
    case ::AcqdrvIoctlGetAccessoryMask: return AcqdrvIoctlGetAccessoryMask(irp);
    case ::AcqdrvIoctlReadPortByte: return AcqdrvIoctlReadPortByte(irp);
    case ::AcqdrvIoctlWritePortWord: return AcqdrvIoctlWritePortWord(irp);
    case ::AcqdrvIoctlReadPortWord: return AcqdrvIoctlReadPortWord(irp);
    default: return STATUS_NOT_IMPLEMENTED;  // also the supply type and the byte write
  }
}

NTSTATUS CAcqdrv::AcqdrvIoctlSetResolutionImmediate(IRP& irp) {
  NTSTATUS status = SetResolutionCheckParameters(irp);
  // Pending here means that the word has to be sent, which is done right away without waiting for
  // it to settle. Passing the status on would make DispatchControl queue the request. Repeating a
  // resolution that is still settling sends it again and restarts the settle time.
  if (status != STATUS_PENDING) return status;
  _XpsSetResolution(input<SpectrometerSettings>(irp).resolution);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlSetResSettleTime(IRP& irp) {
  if (!lengths(irp, sizeof(ULONG), 0)) return STATUS_INVALID_PARAMETER;
  // Takes effect with the next resolution command. A deadline already in m_ResClockOK is not
  // recalculated.
  mResolutionSettleMs = input<ULONG>(irp);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlGetResSettleTime(IRP& irp) {
  if (!lengths(irp, 0, sizeof(ULONG))) return STATUS_INVALID_PARAMETER;
  return output(irp, mResolutionSettleMs.load());
}

NTSTATUS CAcqdrv::AcqdrvIoctlSet_V0V1(IRP& irp) {
  if (!lengths(irp, sizeof(AnalyzerSettings), sizeof(AnalyzerSettings))) return STATUS_INVALID_PARAMETER;
  const auto settings = input<AnalyzerSettings>(irp);
  (this->*mVrV1Vector)(settings.lVr, settings.lV1);
  // The shared buffer was not changed, so the client gets its own record back as it sent it.
  irp.IoStatus.Information = sizeof settings;
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlSet_V0(IRP& irp) {
  if (!lengths(irp, sizeof(AnalyzerSettings), sizeof(AnalyzerSettings))) return STATUS_INVALID_PARAMETER;
  const auto settings = input<AnalyzerSettings>(irp);
  // Only lVr is used; lV1 in the record is ignored and the lens voltage stays as it was.
  if (mSupplyType == SUPPLY_Q46)
    XpsSetQ46Vr(settings.lVr);
  else
    XpsSetQ41Vr(settings.lVr);
  irp.IoStatus.Information = sizeof settings;
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlSet_V1(IRP& irp) {
  if (!lengths(irp, sizeof(AnalyzerSettings), sizeof(AnalyzerSettings))) return STATUS_INVALID_PARAMETER;
  XpsSetQ41V1(input<AnalyzerSettings>(irp).lV1);
  irp.IoStatus.Information = sizeof(AnalyzerSettings);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlGet_V0V1(IRP& irp) {
  if (!lengths(irp, 0, sizeof(AnalyzerSettings))) return STATUS_INVALID_PARAMETER;
  // These are the values last written through the driver, not a reading from the supply, and both
  // are 0 until the first write.
  return output(irp, AnalyzerSettings{mVrCurrent, mV1Current, 0});
}

NTSTATUS CAcqdrv::AcqdrvIoctlAccessoryBit(IRP& irp, ULONG bit, bool setWhenNonZero) {
  if (!lengths(irp, sizeof(ULONG), 0)) return STATUS_INVALID_PARAMETER;
  // The bit is set when the input's truth matches the polarity. For an "off" bit, input 1 gives
  // false and clears it, and input 0 gives true and sets it.
  const bool set = (input<ULONG>(irp) != 0) == setWhenNonZero;
  // The lock spans reading the old pattern and writing the new one. Otherwise two requests could
  // start from the same pattern and one change would be lost.
  std::lock_guard board(mGPIO14Lock);
  WriteAccessoryWord(set ? mAccessoryBitPattern | bit : mAccessoryBitPattern & ~bit);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlXray_Set_Spot(IRP& irp) {
  if (!lengths(irp, sizeof(ULONG), 0)) return STATUS_INVALID_PARAMETER;
  const ULONG spot = input<ULONG>(irp);
  if (spot > 8) return STATUS_INVALID_PARAMETER;
  std::lock_guard board(mGPIO14Lock);
  // All spot bits are set first so that nothing of the previous spot remains, then the chosen ones
  // are cleared. Bits outside the spot pattern keep their state.
  WriteAccessoryWord((mAccessoryBitPattern | AccessorySpotBits) & ~spotClearBits(spot));
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlSet_Aperture(IRP& irp) {
  if (!lengths(irp, sizeof(ULONG), 0)) return STATUS_INVALID_PARAMETER;
  const ULONG setting = input<ULONG>(irp);
  if (setting > AP_BOTH) return STATUS_INVALID_PARAMETER;
  std::lock_guard board(mGPIO14Lock);
  const ULONG engaged = mAccessoryBitPattern & AccessoryApertureBits;
  // The aperture moves one step at a time, through AP_INNER: none to both and both to none are
  // refused. Repeating the present setting is accepted and writes the word again.
  if ((engaged == AccessoryApertureBits && setting == AP_NONE) || (engaged == 0 && setting == AP_BOTH))
    return STATUS_INVALID_PARAMETER;
  WriteAccessoryWord(SetApertureBits(mAccessoryBitPattern, setting));
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlGetAccessoryWord(IRP& irp) {
  if (!lengths(irp, 0, sizeof(ULONG))) return STATUS_INVALID_PARAMETER;
  std::lock_guard board(mGPIO14Lock);
  // Returns the logical pattern, before the mask is applied.
  return output(irp, mAccessoryBitPattern);
}

NTSTATUS CAcqdrv::AcqdrvIoctlPutAccessoryMask(IRP& irp) {
  if (!lengths(irp, sizeof(ULONG), 0)) return STATUS_INVALID_PARAMETER;
  std::lock_guard board(mGPIO14Lock);
  // Only stores the mask. The board sees its effect with the next accessory word that is written.
  mAccessoryBitMask = input<ULONG>(irp);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlGetAccessoryMask(IRP& irp) {
  if (!lengths(irp, 0, sizeof(ULONG))) return STATUS_INVALID_PARAMETER;
  std::lock_guard board(mGPIO14Lock);
  return output(irp, mAccessoryBitMask);
}

// The whole access must fit in one board's range. With a 6-port range at 0x300, a word at 0x304
// passes, but one at 0x305 would end past the range and fails.
bool CAcqdrv::PortMapped(ULONG port, ULONG width) const {
  return mGPIO12MappedAddress.contains(port, width) || mGPIO13MappedAddress.contains(port, width) ||
         mGPIO14MappedAddress.contains(port, width);
}

NTSTATUS CAcqdrv::AcqdrvIoctlReadPortByte(IRP& irp) {
  if (!lengths(irp, sizeof(PortRecord), sizeof(PortRecord))) return STATUS_INVALID_PARAMETER;
  auto record = input<PortRecord>(irp);
  if (!PortMapped(record.port, 1)) return STATUS_INVALID_PARAMETER;
  record.value = READ_PORT_UCHAR(record.port);
  return output(irp, record);
}

NTSTATUS CAcqdrv::AcqdrvIoctlWritePortWord(IRP& irp) {
  if (!lengths(irp, sizeof(PortRecord), 0)) return STATUS_INVALID_PARAMETER;
  const auto record = input<PortRecord>(irp);
  if (!PortMapped(record.port, 2)) return STATUS_INVALID_PARAMETER;
  // A bare data access with no strobe sequence. It does not update the voltages, resolution or
  // accessory pattern that the driver remembers, so the codes that report them still give the old
  // values.
  WRITE_PORT_USHORT(record.port, record.value);
  return STATUS_SUCCESS;
}

NTSTATUS CAcqdrv::AcqdrvIoctlReadPortWord(IRP& irp) {
  if (!lengths(irp, sizeof(PortRecord), sizeof(PortRecord))) return STATUS_INVALID_PARAMETER;
  auto record = input<PortRecord>(irp);
  if (!PortMapped(record.port, 2)) return STATUS_INVALID_PARAMETER;
  record.value = READ_PORT_USHORT(record.port);
  // The reply carries the port number back along with the value, since the input record is reused.
  return output(irp, record);
}

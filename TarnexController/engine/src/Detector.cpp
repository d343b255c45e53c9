/*
 * Drives the instrument through one overlapped device handle. Short commands go through Immediate,
 * reads through StartRead and WaitRead, and resolution changes through ApplyResolution, each of
 * the three with its own event. An energy is turned into voltages from the shared analyzerState(),
 * then into converter words. WaitRead flips between two read records, so the counts of the last
 * completed read can stay intact while the next read fills the other. When the device can't be
 * opened the object still exists, with device_ null, and its instrument calls report failure.
 */
#include "engine/Detector.h"

#include <cmath>
#include <numeric>

#include "engine/AnalyzerState.h"
#include "controllercore/ConfigurationReader.h"
#include "controllercore/NumberText.h"
#include "kernel/Clock.h"
#include "kernel/Debug.h"
#include "kernel/Synch.h"
#include "registry/Key.h"

namespace controller {

namespace {

constexpr USHORT HighestResolutionIndex = 5;
constexpr const char* ConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr DWORD ApertureChangeMs = 1000;

HANDLE openDevice() {
  HANDLE device = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  // Windows reports failure as INVALID_HANDLE_VALUE, which isn't null; the rest of the class tests
  // for null.
  return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

void closeIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  // Nulling the handle lets the destructor run over handles the constructor has already closed.
  handle = nullptr;
}

// Bits cleared from the spot pattern 0x4F for spot 0 … 8.
ULONG spotPattern(int spot) {
  // Spot 3 clears 11 (8 + 2 + 1) and leaves 0x44; spot 6 clears 2 and leaves 0x4D.
  const ULONG cleared = spot == 0 ? 0 : spot <= 4 ? spot + 8 : spot - 4;
  return AccessorySpotBits & ~cleared;
}

}  // namespace

Detector::Detector(USHORT resolution) : TPostThread(true) {
  // Comes before analyzerState() below, whose first call takes its values from the configuration.
  if (!configurationInitialised()) InitializeFromRegistry(false);
  if (resolution > HighestResolutionIndex) resolution = HighestResolutionIndex;
  analyzerState().resolution = resolution;
  device_ = openDevice();
  if (!device_) {
    lastError_ = GetLastError();
    return;
  }
  // Signalled while no read is outstanding: a detector that never read is idle.
  readBlock_.hEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  // Starts signalled as well, because ApplyResolution polls it and would otherwise report busy.
  resolutionBlock_.hEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  immediateBlock_.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!readBlock_.hEvent || !resolutionBlock_.hEvent || !immediateBlock_.hEvent) {
    lastError_ = GetLastError();
    // Leaves the object as if the device had not opened; the destructor closes the events that
    // were made.
    closeIfOpen(device_);
    return;
  }
  ApplyResolution(resolution, true);
  // Clears the ReadFailed that a refused resolution change would leave, so status_ starts at 0 for
  // an open device.
  if (device_) status_ = 0;
}

Detector::~Detector() {
  OutputDebugString("Detector::~Detector: entry\n");
  closeIfOpen(readBlock_.hEvent);
  closeIfOpen(device_);
  closeIfOpen(resolutionBlock_.hEvent);
  closeIfOpen(immediateBlock_.hEvent);
  OutputDebugString("Detector::~Detector: exit\n");
}

USHORT Detector::CurrentResolution() { return analyzerState().resolution; }

HRESULT Detector::Failed(DWORD error) {
  lastError_ = error;
  return HRESULT_FROM_WIN32(static_cast<LONG>(error));
}

HRESULT Detector::Immediate(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize) {
  if (!device_) return E_HANDLE;
  DWORD bytes = 0;
  // Only a request that completes at once counts as success; ERROR_IO_PENDING goes through Failed
  // like an error, so codes sent here must not be left pending.
  if (DeviceIoControl(device_, code, input, inputSize, output, outputSize, &bytes, &immediateBlock_)) return S_OK;
  return Failed(GetLastError());
}

BYTE Detector::StartReadIfIdle(double energy, int record) {
  if (!device_ || !readBlock_.hEvent || !resolutionBlock_.hEvent) return status_ = ReadFailed;
  // Zero timeouts make these polls: a resolution change or read in progress gives ReadBusy and
  // leaves status_ alone.
  if (WaitForSingleObject(resolutionBlock_.hEvent, 0) != WAIT_OBJECT_0 ||
      WaitForSingleObject(readBlock_.hEvent, 0) != WAIT_OBJECT_0)
    return ReadBusy;
  return StartRead(energy, record);
}

DWORD Detector::WaitForResolution(DWORD milliseconds) {
  if (!device_ || !resolutionBlock_.hEvent) return static_cast<DWORD>(-1);
  return WaitForSingleObject(resolutionBlock_.hEvent, milliseconds);
}

LONG Detector::GetDwell() const { return analyzerState().dwell; }

// Takes effect with the next StartRead, which copies the dwell into its record.
LONG Detector::SetDwell(LONG milliseconds) { return analyzerState().dwell = milliseconds; }

HRESULT Detector::GetResSettleTime(ULONG& milliseconds) {
  return Immediate(AcqdrvIoctlGetResSettleTime, nullptr, 0, &milliseconds, sizeof milliseconds);
}

HRESULT Detector::SetResSettleTime(ULONG milliseconds) {
  return Immediate(AcqdrvIoctlSetResSettleTime, &milliseconds, sizeof milliseconds, nullptr, 0);
}

HRESULT Detector::SetResolution(USHORT index) {
  if (ApplyResolution(index, true) < 0 && lastError_ != 0) return HRESULT_FROM_WIN32(static_cast<LONG>(lastError_));
  return S_OK;
}

HRESULT Detector::SetV0V1Words(LONG vr, LONG v1) {
  AnalyzerSettings settings{static_cast<std::uint32_t>(vr), static_cast<std::uint32_t>(v1), 0};
  return Immediate(AcqdrvIoctlSet_V0V1, &settings, sizeof settings, &settings, sizeof settings);
}

HRESULT Detector::SetV0Word(LONG vr) {
  AnalyzerSettings settings{static_cast<std::uint32_t>(vr), 0, 0};
  return Immediate(AcqdrvIoctlSet_V0, &settings, sizeof settings, &settings, sizeof settings);
}

HRESULT Detector::SetV1Word(LONG v1) {
  AnalyzerSettings settings{0, static_cast<std::uint32_t>(v1), 0};
  return Immediate(AcqdrvIoctlSet_V1, &settings, sizeof settings, &settings, sizeof settings);
}

HRESULT Detector::GetV0V1Words(ULONG& vr, ULONG& v1, ULONG& reserved) {
  AnalyzerSettings settings{};
  const HRESULT hr = Immediate(AcqdrvIoctlGet_V0V1, nullptr, 0, &settings, sizeof settings);
  vr = settings.lVr;
  v1 = settings.lV1;
  reserved = settings.reserved;
  return hr;
}

HRESULT Detector::SetApertureDirect(BYTE setting) {
  if (setting > AP_BOTH) return E_INVALIDARG;
  return Switch(AcqdrvIoctlSet_Aperture, setting);
}

HRESULT Detector::SetAperture(BYTE setting) {
  BYTE engaged = AP_NONE;
  if (const HRESULT hr = QueryAperture(engaged); FAILED(hr)) return hr;
  // The aperture doesn't go straight between none and both: from none to both it is set to inner
  // first, held for 1000 ms, then set to both.
  if ((engaged == AP_BOTH && setting == AP_NONE) || (engaged == AP_NONE && setting == AP_BOTH)) {
    if (const HRESULT hr = SetApertureDirect(AP_INNER); FAILED(hr)) return hr;
    Sleep(ApertureChangeMs);
  }
  return SetApertureDirect(setting);
}

HRESULT Detector::QueryAperture(BYTE& setting) {
  ULONG word = 0;
  const HRESULT hr = GetAccessoryWord(word);
  if (FAILED(hr)) return hr;
  // After the shift 3 reads as both and 2 as inner; 0 and 1 both read as none.
  const ULONG bits = (word & AccessoryApertureBits) >> 8;
  setting = bits == 3 ? AP_BOTH : bits == 2 ? AP_INNER : AP_NONE;
  return hr;
}

HRESULT Detector::AccessoryBit(ULONG bit, bool onWhenSet, bool& on) {
  ULONG word = 0;
  const HRESULT hr = GetAccessoryWord(word);
  // onWhenSet is false for bits that mean off or standby when set. The flag is written even after
  // a failed read, so it counts only if hr reports success.
  on = ((word & bit) != 0) == onWhenSet;
  return hr;
}

HRESULT Detector::SetInterlock(bool on) { return Switch(AcqdrvIoctlSetInterlock, on ? 1 : 0); }

HRESULT Detector::QueryInterlock(bool& on) { return AccessoryBit(AccessoryInterlockOff, false, on); }

HRESULT Detector::SetFloodGun(bool on) { return Switch(AcqdrvIoctlSetFG, on ? 1 : 0); }

HRESULT Detector::QueryFloodGun(bool& on) { return AccessoryBit(AccessoryFloodGunOn, true, on); }

HRESULT Detector::SetIonGun(bool on) { return Switch(AcqdrvIoctlSetIonGun, on ? 1 : 0); }

HRESULT Detector::QueryIonGun(bool& on) { return AccessoryBit(AccessoryIonGunOff, false, on); }

HRESULT Detector::QuerySpot(int& spot) {
  ULONG word = 0;
  const HRESULT hr = GetAccessoryWord(word);
  if (FAILED(hr)) return hr;
  const ULONG bits = word & AccessorySpotBits;
  // Inverts spotPattern by trying each spot; the nine patterns differ, so one at most matches, and
  // spot stays unchanged when none does.
  for (int s = 0; s <= 8; ++s) {
    if (spotPattern(s) == bits) {
      spot = s;
      return hr;
    }
  }
  DbgPrint("Invalid bit pattern read from Accessory Word for Mono Spot setting %x\r\n", static_cast<unsigned>(bits));
  return E_FAIL;
}

HRESULT Detector::SetSpot(int spot) {
  if (spot < 0 || spot > 8) return E_INVALIDARG;
  return Switch(AcqdrvIoctlXray_Set_Spot, static_cast<ULONG>(spot));
}

HRESULT Detector::QueryXRayOperate(bool& operate) { return AccessoryBit(AccessoryXRayStandby, false, operate); }

HRESULT Detector::SetXRayOperate(bool operate) {
  return Switch(AcqdrvIoctlXRay_Enable, operate ? static_cast<ULONG>(-1) : 0);
}

HRESULT Detector::GetAccessoryWord(ULONG& word) {
  return Immediate(AcqdrvIoctlGetAccessoryWord, nullptr, 0, &word, sizeof word);
}

HRESULT Detector::GetAccessoryMask(ULONG& mask) {
  return Immediate(AcqdrvIoctlGetAccessoryMask, nullptr, 0, &mask, sizeof mask);
}

HRESULT Detector::PutAccessoryMask(USHORT mask) { return Switch(AcqdrvIoctlPutAccessoryMask, mask); }

Voltages Detector::VoltagesForEnergy(double energy) {
  const auto& state = analyzerState();
  // With reference 1000, energy 200, pass energy 50 and no spot offset, v0 is 750; a slope of 0.5
  // and offset of 1 then give v1 = 376. EnergyForV0 solves the same equation for the energy and
  // must change with it.
  const double v0 = state.referenceEnergy - energy - state.passEnergy + state.spotOffset;
  return {v0, state.v1Slope * v0 + state.v1Offset};
}

// Answers for a resolution other than the current one without touching the shared state; volts is
// left alone when the index is refused.
HRESULT Detector::VoltagesForEnergyAtResolution(double energy, int index, Voltages& volts) {
  if (index < 0 || index > 4) return E_INVALIDARG;
  const auto& state = analyzerState();
  const double v0 = state.referenceEnergy - energy - GetPassEnergy(index) + state.spotOffset;
  volts = {v0, GetV1Slope(index) * v0 + GetV1Offset(index)};
  return S_OK;
}

double Detector::EnergyForV0(double v0) {
  const auto& state = analyzerState();
  return state.referenceEnergy - state.passEnergy + state.spotOffset - v0;
}

void Detector::PrepareReadRecord(double energy, DataPoint& record) {
  const Voltages volts = VoltagesForEnergy(energy);
  const ConverterWords words = VoltsToWords(spectrometerConfig(), volts);
  record.lVr = static_cast<std::uint32_t>(words.vr);
  record.lV1 = static_cast<std::uint32_t>(words.v1);
  auto& state = analyzerState();
  // Must come before the two assignments below, or the change would be zero and so would the
  // settle time.
  record.lSettleMs = SettleTime({state.previousVr, state.previousV1}, volts);
  state.previousVr = static_cast<float>(volts.v0);
  state.previousV1 = static_cast<float>(volts.v1);
}

HRESULT Detector::SetEnergy(double energy) {
  // Borrows the read path's conversion; this also records these voltages as the previous ones,
  // which the next read's settle time starts from.
  DataPoint scratch{};
  PrepareReadRecord(energy, scratch);
  return SetV0V1Words(static_cast<LONG>(scratch.lVr), static_cast<LONG>(scratch.lV1));
}

HRESULT Detector::GetEnergy(double& energy) {
  double v0 = 0, v1 = 0;
  const HRESULT hr = GetV0V1Volts(v0, v1);
  if (hr == S_OK) energy = EnergyForV0(v0);
  return hr;
}

HRESULT Detector::SetV0Volts(double v0) { return SetV0Word(VoltsToWords(spectrometerConfig(), {v0, 0}).vr); }

HRESULT Detector::SetV1Volts(double v1) { return SetV1Word(VoltsToWords(spectrometerConfig(), {0, v1}).v1); }

HRESULT Detector::SetV0V1Volts(double v0, double v1) {
  const ConverterWords words = VoltsToWords(spectrometerConfig(), {v0, v1});
  return SetV0V1Words(words.vr, words.v1);
}

HRESULT Detector::GetV0Volts(double& v0) {
  double v1 = 0;
  return GetV0V1Volts(v0, v1);
}

HRESULT Detector::GetV1Volts(double& v1) {
  double v0 = 0;
  return GetV0V1Volts(v0, v1);
}

// A calibration of 0 gives no number: the result is then the thread's last system error.
HRESULT Detector::GetV0V1Volts(double& v0, double& v1) {
  ULONG vr = 0, v1Word = 0, reserved = 0;
  if (const HRESULT hr = GetV0V1Words(vr, v1Word, reserved); FAILED(hr)) return hr;
  const Voltages volts = WordsToVolts(spectrometerConfig(), {static_cast<LONG>(vr), static_cast<LONG>(v1Word)});
  // Both values are handed out or neither is.
  if (std::isfinite(volts.v0) && std::isfinite(volts.v1)) {
    v0 = volts.v0;
    v1 = volts.v1;
    return S_OK;
  }
  const HRESULT hr = HRESULT_FROM_WIN32(static_cast<LONG>(GetLastError()));
  lastError_ = static_cast<DWORD>(hr);
  return hr;
}

HRESULT Detector::GetReferenceEnergy(double& energy) {
  energy = analyzerState().referenceEnergy;
  return S_OK;
}

HRESULT Detector::SetReferenceEnergy(double energy) {
  // The shared state changes before the registry write, so if that fails the new energy is still
  // in use.
  analyzerState().referenceEnergy = energy;
  registry::Key::create(HKEY_LOCAL_MACHINE, ConfigurationKey).writeString("ReferenceEnergy", shortestText(energy));
  return S_OK;
}

BYTE Detector::StartRead(double energy, int record) {
  if (!device_ || !readBlock_.hEvent) return status_ = ReadFailed;
  // Anything but 0 selects record 1. The driver reads and fills this record in place, so it must
  // be left alone until WaitRead returns.
  current_ = record == 0 ? 0 : 1;
  ReadRecord& r = records_[current_];
  PrepareReadRecord(energy, r.point);
  r.point.lAccumMs = static_cast<std::uint32_t>(analyzerState().dwell.load());
  r.point.ID = GetTickCount();
  r.bytes = 0;
  readBlock_.Offset = readBlock_.OffsetHigh = 0;
  if (DeviceIoControl(device_, AcqdrvIoctlCollectData, &r.point, sizeof r.point, &r.point, sizeof r.point, &r.bytes,
                      &readBlock_))
    return status_ = static_cast<BYTE>(current_);
  // FALSE with ERROR_IO_PENDING is the normal overlapped case and needs WaitRead; a read done at
  // once has already returned its record number above.
  lastError_ = GetLastError();
  return status_ = lastError_ == static_cast<DWORD>(ERROR_IO_PENDING) ? ReadPending : ReadFailed;
}

int Detector::WaitRead() {
  if (!device_ || !readBlock_.hEvent || status_ != ReadPending) return -1;
  ReadRecord& r = records_[current_];
  // Blocks until the read ends; a transfer shorter than a whole DataPoint counts as failed.
  if (GetOverlappedResult(device_, &readBlock_, &r.bytes, TRUE) && r.bytes == sizeof(DataPoint)) {
    const DWORD sum = std::accumulate(std::begin(r.point.data), std::end(r.point.data), DWORD{0});
    // Counts per second: 5000 counts in 200 ms give 25000. With a zero time the plain sum stands
    // in, avoiding a division by zero.
    countRate_ = r.point.lAccumMs != 0 ? sum * 1000 / r.point.lAccumMs : sum;
    // completed_ is taken before current_ flips between 0 and 1; after a failure neither moves, so
    // the same record is used again.
    completed_ = current_;
    status_ = static_cast<BYTE>(current_);
    current_ ^= 1;
  } else {
    status_ = ReadFailed;
    countRate_ = 0;
  }
  return status_;
}

HRESULT Detector::SendResolutionImmediate(USHORT index) {
  SpectrometerSettings settings{index, 0, 0, 0};
  return Immediate(AcqdrvIoctlSetResolutionImmediate, &settings, sizeof settings, nullptr, 0);
}

int Detector::ApplyResolution(USHORT index, bool synchronous) {
  if (index > HighestResolutionIndex) index = HighestResolutionIndex;
  if (!device_) {
    status_ = ReadFailed;
    return -1;
  }
  bool pending = false;
  if (synchronous) {
    if (FAILED(SendResolutionImmediate(index))) {
      status_ = ReadFailed;
      return -1;
    }
  } else {
    // The event is signalled once the last overlapped change has ended; a running one gives
    // ReadBusy and leaves the resolution unchanged.
    const DWORD previous = WaitForSingleObject(resolutionBlock_.hEvent, 0);
    if (previous == WAIT_TIMEOUT) return status_ = ReadBusy;
    if (previous != WAIT_OBJECT_0) {
      status_ = ReadFailed;
      return -1;
    }
    SpectrometerSettings settings{index, 0, 0, 0};
    DWORD bytes = 0;
    if (!DeviceIoControl(device_, AcqdrvIoctlSetResolution, &settings, sizeof settings, nullptr, 0, &bytes,
                         &resolutionBlock_)) {
      const DWORD error = GetLastError();
      if (error != static_cast<DWORD>(ERROR_IO_PENDING)) {
        lastError_ = error;
        status_ = ReadFailed;
        return -1;
      }
      pending = true;
    }
  }
  // Reached only when the driver has accepted the change, done or pending, so the voltages follow
  // the new resolution from here on.
  selectResolution(index);
  return status_ = pending ? ReadPending : 0;
}

}  // namespace controller

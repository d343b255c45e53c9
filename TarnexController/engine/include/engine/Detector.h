#pragma once
// The controller's one door to the acquisition driver: each worker object opens the
// device for itself, keeps two read records for back-to-back overlapped reads and
// offers one operation per control code, with the conversions between binding energy,
// analyzer voltages and converter words.
#include <array>
#include <atomic>

#include "Acqdrv/Acqdrv.h"
#include "engine/Converter.h"
#include "engine/PostThread.h"
#include "com/HResult.h"

namespace controller {

// Read status: the record a read completed into (0 also: a request completed at once).
enum ReadStatus : BYTE { ReadRecord0 = 0, ReadRecord1 = 1, ReadPending = 2, ReadBusy = 3, ReadFailed = 255 };

class Detector : public TPostThread {
 public:
  // Opens the device and applies `resolution` (above 5 becomes 5) at once; without a
  // device every operation fails with E_HANDLE or ReadFailed.
  explicit Detector(USHORT resolution);
  ~Detector() override;

  bool HasDevice() const { return device_ != nullptr; }
  BYTE Status() const { return status_; }
  DWORD LastError() const { return lastError_; }
  DWORD CountRate() const { return countRate_; }
  static USHORT CurrentResolution();

  // StartRead when neither a resolution request nor a read is outstanding, else ReadBusy.
  BYTE StartReadIfIdle(double energy, int record);
  // 0 once the pending resolution request (or none) is done, WAIT_TIMEOUT, or −1 without device.
  DWORD WaitForResolution(DWORD milliseconds);
  LONG GetDwell() const;
  LONG SetDwell(LONG milliseconds);
  static constexpr int GetDetectorConstantCount() { return 3; }
  static constexpr int GetResolutionSettingCount() { return 5; }
  HRESULT GetResSettleTime(ULONG& milliseconds);
  HRESULT SetResSettleTime(ULONG milliseconds);
  HRESULT SetResolution(USHORT index);
  HRESULT SetV0V1Words(LONG vr, LONG v1);
  HRESULT SetV0Word(LONG vr);
  HRESULT SetV1Word(LONG v1);
  HRESULT GetV0V1Words(ULONG& vr, ULONG& v1, ULONG& reserved);

  HRESULT SetApertureDirect(BYTE setting);
  // Between none and both the inner aperture is passed through, with a second's pause.
  HRESULT SetAperture(BYTE setting);
  HRESULT QueryAperture(BYTE& setting);
  HRESULT SetInterlock(bool on);
  HRESULT QueryInterlock(bool& on);
  HRESULT SetFloodGun(bool on);
  HRESULT QueryFloodGun(bool& on);
  HRESULT SetIonGun(bool on);
  HRESULT QueryIonGun(bool& on);
  HRESULT QuerySpot(int& spot);
  HRESULT SetSpot(int spot);
  HRESULT QueryXRayOperate(bool& operate);
  HRESULT SetXRayOperate(bool operate);
  HRESULT GetAccessoryWord(ULONG& word);
  HRESULT GetAccessoryMask(ULONG& mask);
  HRESULT PutAccessoryMask(USHORT mask);

  // Sets the record's voltage words and, from the change since the read started last
  // by any detector, its settle time.
  void PrepareReadRecord(double energy, DataPoint& record);
  static Voltages VoltagesForEnergy(double energy);
  static HRESULT VoltagesForEnergyAtResolution(double energy, int index, Voltages& volts);
  static double EnergyForV0(double v0);
  HRESULT SetEnergy(double energy);
  HRESULT GetEnergy(double& energy);
  HRESULT SetV0Volts(double v0);
  HRESULT SetV1Volts(double v1);
  HRESULT SetV0V1Volts(double v0, double v1);
  HRESULT GetV0Volts(double& v0);
  HRESULT GetV1Volts(double& v1);
  HRESULT GetV0V1Volts(double& v0, double& v1);
  static HRESULT GetReferenceEnergy(double& energy);
  // Also stores it in the configuration key; a registry failure raises.
  static HRESULT SetReferenceEnergy(double energy);

  // One outstanding read: started into record 0 or 1 (any non-zero index), then waited for.
  BYTE StartRead(double energy, int record);
  int WaitRead();
  // The record of the read that completed last.
  DataPoint& CompletedRead() { return records_[completed_].point; }

  // 0 done, 2 pending (queued behind the settle time), 3 busy, −1 failed.
  int ApplyResolution(USHORT index, bool synchronous);
  HRESULT SendResolutionImmediate(USHORT index);

 protected:
  struct ReadRecord {
    DataPoint point;
    DWORD bytes;
  };

  HRESULT Immediate(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize);
  HRESULT Failed(DWORD error);
  HRESULT Switch(ULONG code, ULONG value) { return Immediate(code, &value, sizeof value, nullptr, 0); }
  // Whether the accessory is on: its bit in the accessory word is set, or clear when onWhenSet is false.
  HRESULT AccessoryBit(ULONG bit, bool onWhenSet, bool& on);

  HANDLE device_ = nullptr;
  // Written by the accumulation thread's reads and by the creating thread's settings (a rebuilt
  // accumulation takes its first read while the stored settings are applied).
  std::atomic<BYTE> status_ = ReadFailed;
  std::atomic<DWORD> lastError_ = 0;
  std::atomic<DWORD> countRate_ = 0;
  std::array<ReadRecord, 2> records_{};
  int current_ = 0;
  int completed_ = 0;
  OVERLAPPED readBlock_{};
  OVERLAPPED resolutionBlock_{};
  OVERLAPPED immediateBlock_{};
};

}  // namespace controller

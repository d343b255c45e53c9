#pragma once
// The acquisition device: reads its parameters at start, programs the counter
// (GPIO12), analyzer supply (GPIO13) and accessory (GPIO14) boards by port I/O and
// serves the control codes, queueing the reads and the settling resolution change.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Acqdrv/Acqdrv.h"
#include "kernel/CEventLog.h"
#include "kernel/CTimer.h"
#include "kernel/PortIo.h"

enum DRIVERSTATE : ULONG {
  DRV_IDLE = 0,
  DRV_LENS_SETTLE = 1,
  DRV_ACCUM = 2,
  DRV_RES_SETTLE = 3,
  DRV_TIMED_OUT = 4,
  DRV_TIMED_OUT_DIRTY = 5,
};

// Event-log messages: a port range not mapped (base, length), the interrupt not connected (its number).
constexpr ULONG ACQDRV_MSG_MAP_FAILED = 0xC0070002;
constexpr ULONG ACQDRV_MSG_INTERRUPT_FAILED = 0xC0070003;

class StartupTrace;

class CAcqdrv : public CDevice {
 public:
  // Raises (CreateDevice returns) STATUS_INSUFFICIENT_RESOURCES when the parameters
  // are missing or invalid, or the platform's status when a name, port range or
  // the interrupt cannot be had.
  CAcqdrv(DRIVER_OBJECT& driver, const std::string& registryPath, ULONG deviceNumber);
  ~CAcqdrv() override;

  // The device-control dispatch and the start-I/O routine of the driver.
  NTSTATUS DispatchControl(IRP& irp);
  void StartIo(IRP& irp);

 private:
  struct PortRange {
    ULONG base = 0;
    ULONG length = 0;
    bool contains(ULONG port, ULONG width) const { return port >= base && port + width <= base + length; }
  };
  using VrV1Writer = void (CAcqdrv::*)(ULONG vr, ULONG v1);
  // The boards the device put on the port bus, taken off again with it.
  struct SimulatedBoards {
    std::shared_ptr<kernel::PortIo> boards;
    ~SimulatedBoards();
  };

  // Start-up.
  void ReadParameters(const std::string& registryPath, StartupTrace& trace);
  void CreateWin32Names(StartupTrace& trace);
  void InstallSimulatedBoards(StartupTrace& trace);
  void MapPortRanges(StartupTrace& trace);
  void ConnectInterrupt(StartupTrace& trace);
  void XpsInitializeResolutionCommandWords();

  // Board port I/O.
  void GPIO_12_output(WORD word);
  void GPIO_13_output(WORD word);
  void GPIO_14_output(WORD word);
  void StrobedWrite(ULONG base, BYTE control, WORD word);
  void GPIO_12_Reset();
  void GPIO_12_Start();
  void GPIO_12_Write_Time(ULONG milliseconds);
  WORD GPIO_12_ReadStatus();
  void GPIO_12_Read_Buffer(std::uint16_t* destination);
  void XpsSetQ46Vr(ULONG vr);
  void XpsSetQ41Vr(ULONG vr);
  // The lens-voltage writer of every supply model.
  void XpsSetQ41V1(ULONG v1);
  void XpsSetQ46VrV1(ULONG vr, ULONG v1);
  void XpsSetQ41VrV1(ULONG vr, ULONG v1);
  void _XpsSetResolution(USHORT resolution);
  void WriteAccessoryWord(ULONG pattern);

  // Check halves (dispatch) and start halves (start-I/O) of the queued codes.
  NTSTATUS CollectDataCheckParameters(IRP& irp);
  NTSTATUS SetResolutionCheckParameters(IRP& irp);
  NTSTATUS DetectorReadCheckParameters(IRP& irp);
  // The start halves leave the request pending.
  void AcqdrvIoctlCollectData(IRP& irp);
  void AcqdrvIoctlSetResolution(IRP& irp);
  void AcqdrvIoctlDetectorRead(IRP& irp);

  // The codes that complete at once.
  NTSTATUS ImmediateControl(IRP& irp);
  NTSTATUS AcqdrvIoctlSetResolutionImmediate(IRP& irp);
  NTSTATUS AcqdrvIoctlSetResSettleTime(IRP& irp);
  NTSTATUS AcqdrvIoctlGetResSettleTime(IRP& irp);
  NTSTATUS AcqdrvIoctlSet_V0V1(IRP& irp);
  NTSTATUS AcqdrvIoctlSet_V0(IRP& irp);
  NTSTATUS AcqdrvIoctlSet_V1(IRP& irp);
  NTSTATUS AcqdrvIoctlGet_V0V1(IRP& irp);
  NTSTATUS AcqdrvIoctlAccessoryBit(IRP& irp, ULONG bit, bool setWhenNonZero);
  NTSTATUS AcqdrvIoctlXray_Set_Spot(IRP& irp);
  NTSTATUS AcqdrvIoctlSet_Aperture(IRP& irp);
  NTSTATUS AcqdrvIoctlGetAccessoryWord(IRP& irp);
  NTSTATUS AcqdrvIoctlPutAccessoryMask(IRP& irp);
  NTSTATUS AcqdrvIoctlGetAccessoryMask(IRP& irp);
  NTSTATUS AcqdrvIoctlReadPortByte(IRP& irp);
  NTSTATUS AcqdrvIoctlWritePortWord(IRP& irp);
  NTSTATUS AcqdrvIoctlReadPortWord(IRP& irp);
  bool PortMapped(ULONG port, ULONG width) const;

  // Read cycle and resolution settling.
  void StartCount();
  void XpsStartIoSynchCrit();
  bool XpsIoTimerSynchCrit();
  void XpsResTimerSynchCrit();
  bool AcqdrvIsr();
  void AcqdrvDpcForIsr();
  void XpsIoTimer();
  void XpsResTimer();
  void XpsLensTimer();
  ULONGLONG ResolutionSettleTicks() const;
  void CompleteCurrent(IRP& irp, NTSTATUS status, ULONG bytes);
  static void CancelCurrent(CDevice& device, IRP& irp);
  template <class F>
  void Synchronized(F&& section);

  static void XpsLensTimerCallback(void* context);
  static void XpsResTimerCallback(void* context);
  static void XpsIoTimerCallback(CDevice& device, void* context);
  static bool AcqdrvIsrCallback(void* context);
  static void AcqdrvDpcForIsrCallback(CDevice& device, IRP* irp, void* context);

  const ULONG mDeviceNumber;
  CEventLog mEventLog;
  CTimer mLensDelayTimer;
  CTimer mResDelayTimer;
  std::string mAlternateSymbolicName;
  SimulatedBoards mSimulatedBoards;

  // Parameters.
  bool mBoardsSimulated = false;
  ULONG mInterruptNumber = 0;
  std::array<ULONG, 3> mGpioBase{};
  BYTE mCtl12Null = 0;
  BYTE mCtl13Null = 0;
  BYTE mCtl14Null = 0;
  ULONG mSupplyType = SUPPLY_Q41;
  ULONG mRangeQ46 = RANGEQ46_Zero;
  VrV1Writer mVrV1Vector = nullptr;
  std::array<WORD, 5> mResolutionCommandWords{};

  // Mapped port ranges: counter, analyzer supply, accessory.
  PortRange mGPIO12MappedAddress;
  PortRange mGPIO13MappedAddress;
  PortRange mGPIO14MappedAddress;

  // Each board's multi-word operations run whole, one at a time.
  std::mutex mGPIO12Lock;
  std::recursive_mutex mGPIO13Lock;
  std::mutex mGPIO14Lock;

  // Accessory board (under mGPIO14Lock).
  ULONG mAccessoryBitPattern = 0;
  ULONG mAccessoryBitMask = 0;

  // Analyzer supply.
  std::atomic<ULONG> mVrCurrent{0};
  std::atomic<ULONG> mV1Current{0};
  std::atomic<LONG> mResSetting{-1};
  std::atomic<ULONG> mResolutionSettleMs{12000};
  std::atomic<ULONGLONG> m_ResClockOK{0};

  // Read cycle, shared with the interrupt.
  std::atomic<ULONG> mDriverState{DRV_IDLE};
  std::atomic<ULONG> mInterruptExpected{0};
  std::atomic<LONG> mTimeRemaining{-1};
  // The request that start-I/O runs, until its completion takes it; under the device spin lock.
  IRP* mCurrentIrp = nullptr;
};

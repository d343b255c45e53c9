// The queued requests: start-I/O, the read cycle (lens settle, count, interrupt,
// read-out or time-out) and the resolution settle wait.
#include <algorithm>
#include <cstring>

#include "Acqdrv/CAcqdrv.h"
#include "kernel/Clock.h"
#include "kernel/Debug.h"

namespace {

constexpr WORD countFinished = 0x40;
// The count time the completion writes before it stops the board.
constexpr ULONG completionCountTime = 200;

// Tells the two reads from a resolution change, which shares the queue and mCurrentIrp.
bool isRead(const IRP& irp) {
  return irp.IoControlCode == AcqdrvIoctlCollectData || irp.IoControlCode == AcqdrvIoctlDetectorRead;
}

// The buffer is both input and output: a read overwrites only data, so the caller's other fields
// go back unchanged.
DataPoint& record(IRP& irp) { return *reinterpret_cast<DataPoint*>(irp.SystemBuffer); }

}  // namespace

// Runs the section in exclusion with AcqdrvIsr, which shares the state fields. The captureless
// lambda serves as a plain callback and gets the caller's closure by address.
template <class F>
void CAcqdrv::Synchronized(F&& section) {
  SynchronizeExecution(
      [](void* context) {
        (*static_cast<std::remove_reference_t<F>*>(context))();
        return true;
      },
      &section);
}

// Holds the device spin lock until the cancel routine is set, so a timer or DPC that fires early
// waits for it.
void CAcqdrv::StartIo(IRP& irp) {
  if (!IoSetCancelRoutine(irp, nullptr)) return;  // being cancelled: the canceller completes it
  AcquireSpinLock();
  mCurrentIrp = &irp;
  irp.IoStatus.Information = 0;
  if (irp.IoControlCode == ::AcqdrvIoctlSetResolution)
    AcqdrvIoctlSetResolution(irp);
  else if (irp.IoControlCode == ::AcqdrvIoctlDetectorRead)
    AcqdrvIoctlDetectorRead(irp);
  else
    AcqdrvIoctlCollectData(irp);
  // The cancel routine goes on before anything can complete the request.
  IoSetCancelRoutine(irp, CancelCurrent);
  // A cancel that came while no routine was set found nothing to call. Getting the routine back
  // here means this call must complete the request; null means CancelCurrent will.
  const bool cancelNow = irp.Cancel && IoSetCancelRoutine(irp, nullptr);
  if (cancelNow) mCurrentIrp = nullptr;
  ReleaseSpinLock();
  // Completion starts the next request, whose StartIo takes the same lock, so the lock is released
  // first.
  if (cancelNow) CompleteCurrent(irp, STATUS_CANCELLED, 0);
}

// Only detaches and completes the request. A timer or DPC that fires later finds mCurrentIrp null
// and returns.
void CAcqdrv::CancelCurrent(CDevice& device, IRP& irp) {
  auto& self = static_cast<CAcqdrv&>(device);
  self.AcquireSpinLock();
  if (self.mCurrentIrp == &irp) self.mCurrentIrp = nullptr;
  self.ReleaseSpinLock();
  self.CompleteCurrent(irp, STATUS_CANCELLED, 0);
}

void CAcqdrv::CompleteCurrent(IRP& irp, NTSTATUS status, ULONG bytes) {
  irp.IoStatus = {status, bytes};
  CompleteAndStartNext(irp);
}

// Sets the voltages, then enters DRV_LENS_SETTLE before the timer or StartCount, because
// StartCount ignores any other state.
void CAcqdrv::AcqdrvIoctlCollectData(IRP& irp) {
  const DataPoint& point = record(irp);
  (this->*mVrV1Vector)(point.lVr, point.lV1);
  Synchronized([this] { XpsStartIoSynchCrit(); });
  if (point.lSettleMs != 0)
    mLensDelayTimer.Start(point.lSettleMs);
  else
    StartCount();
}

// Reads at the present voltages: nothing is written to the supply and there is no settle wait.
void CAcqdrv::AcqdrvIoctlDetectorRead(IRP& irp) {
  irp.IoStatus.Information = sizeof(DataPoint);
  Synchronized([this] { XpsStartIoSynchCrit(); });
  StartCount();
}

void CAcqdrv::XpsStartIoSynchCrit() {
  mInterruptExpected = 0;
  mTimeRemaining = -1;  // a time-out left by a cancelled read must not end this one
  mDriverState = DRV_LENS_SETTLE;
}

void CAcqdrv::XpsLensTimer() {
  AcquireSpinLock();
  StartCount();
  ReleaseSpinLock();
}

// Device spin lock held.
void CAcqdrv::StartCount() {
  IRP* irp = mCurrentIrp;
  if (!irp || !isRead(*irp) || mDriverState != DRV_LENS_SETTLE) return;  // the lens timer of a request that is gone
  const ULONG dwell = record(*irp).lAccumMs;
  // Ticks of XpsIoTimer: 500 ms gives 0 + 1, raised to 2; 32767 ms gives 33.
  const LONG timeout = std::max<LONG>(2, static_cast<LONG>(dwell / 1000 + 1));
  // Starting the board and expecting its interrupt form one section; otherwise a very short count
  // could end first and be dropped as unexpected.
  Synchronized([&] {
    std::lock_guard board(mGPIO12Lock);
    GPIO_12_Write_Time(dwell);
    GPIO_12_Start();
    mTimeRemaining = timeout;
    mDriverState = DRV_ACCUM;
    mInterruptExpected = 1;
  });
}

bool CAcqdrv::AcqdrvIsr() {
  std::lock_guard board(mGPIO12Lock);
  const bool finished = (GPIO_12_ReadStatus() & countFinished) != 0;
  if (finished) GPIO_12_Reset();
  if (!finished || mInterruptExpected != 1)
    return finished;  // another device's interrupt on the line, or a count nobody waits for
  // Disarms the time-out, so that a tick before the DPC runs cannot end the same read.
  mTimeRemaining = -1;
  mInterruptExpected = 0;
  RequestDpc(nullptr, nullptr);
  return true;
}

// Ends a read after its interrupt, or when XpsIoTimer calls it directly; the state tells which.
// Taking back the cancel routine decides the race with CancelCurrent, so only one of them
// completes the request.
void CAcqdrv::AcqdrvDpcForIsr() {
  AcquireSpinLock();
  IRP* irp = mCurrentIrp;
  const ULONG state = mDriverState;
  bool ours = irp && isRead(*irp) && (state == DRV_ACCUM || state == DRV_TIMED_OUT || state == DRV_TIMED_OUT_DIRTY) &&
              IoSetCancelRoutine(*irp, nullptr);
  if (ours) mCurrentIrp = nullptr;
  ReleaseSpinLock();
  if (!ours) return;
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  ULONG bytes = 0;
  {
    std::lock_guard board(mGPIO12Lock);
    GPIO_12_Write_Time(completionCountTime);
    KeStallExecutionProcessor(5);
    GPIO_12_Start();
    KeStallExecutionProcessor(5);
    GPIO_12_Reset();
    if (state == DRV_ACCUM) {
      GPIO_12_Read_Buffer(record(*irp).data);
      status = STATUS_SUCCESS;
      bytes = sizeof(DataPoint);
    } else if (state == DRV_TIMED_OUT_DIRTY) {
      GPIO_12_Read_Buffer(nullptr);  // so that the next read starts clean
    }
  }
  // Must come before completion, which may start the next request and set its state.
  mDriverState = DRV_IDLE;
  CompleteCurrent(*irp, status, bytes);
}

void CAcqdrv::XpsIoTimer() {
  // A cheap look without synchronization; XpsIoTimerSynchCrit tests again, since the interrupt may
  // disarm the time-out in between.
  if (mTimeRemaining == -1) return;
  bool timedOut = false;
  Synchronized([&] { timedOut = XpsIoTimerSynchCrit(); });
  if (!timedOut) return;
  DbgPrint("acqdrv: Timed Out!\n");
  AcqdrvDpcForIsr();
}

bool CAcqdrv::XpsIoTimerSynchCrit() {
  // A value of 2 passes one tick and times out on the second.
  if (mTimeRemaining == -1 || --mTimeRemaining > 0) return false;
  mTimeRemaining = -1;
  {
    std::lock_guard board(mGPIO12Lock);
    GPIO_12_Reset();
  }
  mInterruptExpected = 0;
  // A count that was under way leaves data on the board, which the DPC then has to read out and
  // discard.
  mDriverState = mDriverState == DRV_ACCUM ? DRV_TIMED_OUT_DIRTY : DRV_TIMED_OUT;
  return true;
}

void CAcqdrv::AcqdrvIoctlSetResolution(IRP& irp) {
  SpectrometerSettings settings;
  std::memcpy(&settings, irp.SystemBuffer, sizeof settings);
  _XpsSetResolution(settings.resolution);
  // The timer may fire before the state below is set, but XpsResTimer first waits for the spin
  // lock that StartIo holds.
  mResDelayTimer.Start(mResolutionSettleMs);
  Synchronized([this] {
    mDriverState = DRV_RES_SETTLE;
    mInterruptExpected = 0;
    mTimeRemaining = -1;
  });
}

// Completes the request only if it is still the current resolution change and its cancel routine
// could be taken back.
void CAcqdrv::XpsResTimer() {
  AcquireSpinLock();
  IRP* irp = mCurrentIrp;
  const bool ours = irp && irp->IoControlCode == ::AcqdrvIoctlSetResolution && mDriverState == DRV_RES_SETTLE &&
                    IoSetCancelRoutine(*irp, nullptr);
  if (ours) mCurrentIrp = nullptr;
  ReleaseSpinLock();
  if (!ours) return;
  Synchronized([this] { XpsResTimerSynchCrit(); });
  CompleteCurrent(*irp, STATUS_SUCCESS, 0);
}

void CAcqdrv::XpsResTimerSynchCrit() {
  mDriverState = DRV_IDLE;
  mInterruptExpected = 0;
  mTimeRemaining = -1;
}

void CAcqdrv::XpsLensTimerCallback(void* context) { static_cast<CAcqdrv*>(context)->XpsLensTimer(); }

void CAcqdrv::XpsResTimerCallback(void* context) { static_cast<CAcqdrv*>(context)->XpsResTimer(); }

void CAcqdrv::XpsIoTimerCallback(CDevice& device, void*) { static_cast<CAcqdrv&>(device).XpsIoTimer(); }

bool CAcqdrv::AcqdrvIsrCallback(void* context) { return static_cast<CAcqdrv*>(context)->AcqdrvIsr(); }

// The IRP argument goes unused: AcqdrvIsr queues the DPC with null, and the request is taken from
// mCurrentIrp.
void CAcqdrv::AcqdrvDpcForIsrCallback(CDevice& device, IRP*, void*) { static_cast<CAcqdrv&>(device).AcqdrvDpcForIsr(); }

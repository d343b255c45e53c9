/*
 * Loads the acquisition driver over simulated boards and puts a filter in front of its device
 * control dispatch. A control request is completed as busy, answered with a preset accessory word,
 * or passed on to the driver's own routine. Both overrides are process-wide and guarded by
 * rawWordLock; they last until the SimulatedDriver is destroyed, so one test's settings do not
 * reach the next.
 */
#include "enginetesting/SimulatedDriver.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "kernel/PortIo.h"
#include "kernel/Window.h"

namespace controller {

namespace {

// The driver's own control dispatch, and the accessory word reported in its place once one is set.
DRIVER_DISPATCH driverControl = nullptr;
std::mutex rawWordLock;
std::optional<ULONG> rawAccessoryWord;
std::set<ULONG> refusedControls;

std::optional<ULONG> reportedAccessoryWord() {
  std::lock_guard lock(rawWordLock);
  return rawAccessoryWord;
}

bool refused(ULONG code) {
  std::lock_guard lock(rawWordLock);
  return refusedControls.contains(code);
}

NTSTATUS controlWithRawAccessoryWord(CDevice& device, IRP& irp) {
  if (refused(irp.IoControlCode)) {
    irp.IoStatus = {STATUS_DEVICE_BUSY, 0};
    // A request answered here must be completed here as well, since the driver's own routine does
    // not get it.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_DEVICE_BUSY;
  }
  const auto word = reportedAccessoryWord();
  // The preset word is copied only into an output buffer of exactly one ULONG; a request of
  // another size goes to the driver.
  if (!word || irp.IoControlCode != AcqdrvIoctlGetAccessoryWord || irp.OutputBufferLength != sizeof(ULONG))
    return driverControl(device, irp);
  std::memcpy(irp.SystemBuffer, &*word, sizeof(ULONG));
  irp.IoStatus = {STATUS_SUCCESS, sizeof(ULONG)};
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

NTSTATUS entryWithRawAccessoryWord(DRIVER_OBJECT& driver, const std::string& registryPath) {
  const NTSTATUS status = DriverEntry(driver, registryPath);
  // Taken after DriverEntry, which fills in the dispatch table; a hook set earlier would be
  // overwritten.
  driverControl = driver.MajorFunction[IRP_MJ_DEVICE_CONTROL];
  driver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = controlWithRawAccessoryWord;
  return status;
}

}  // namespace

SimulatedDriver::SimulatedDriver(sim::SpectrumModel model)
    : boards_(std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry(), std::move(model))) {
  kernel::installBoards(boards_);
  driver_ = kernel::loadDriver(entryWithRawAccessoryWord, acqdrv_test::registryPath, status_);
}

SimulatedDriver::~SimulatedDriver() {
  // The driver is unloaded while its boards are still installed, and only then are they taken
  // away.
  if (driver_) kernel::unloadDriver(driver_);
  kernel::installBoards(nullptr);
  std::lock_guard lock(rawWordLock);
  rawAccessoryWord.reset();
  refusedControls.clear();
}

void SimulatedDriver::reportAccessoryWord(ULONG word) {
  std::lock_guard lock(rawWordLock);
  rawAccessoryWord = word;
}

void SimulatedDriver::refuseControl(ULONG code) {
  std::lock_guard lock(rawWordLock);
  refusedControls.insert(code);
}

AccumulationRequest scannedRequest(LONG scans, std::int32_t npts, double lowbe, double ww) {
  AccumulationRequest request;
  request.count = scans;
  request.npts = npts;
  request.lowbe = lowbe;
  request.ww = ww;
  request.resolution = 2;
  return request;
}

int pump() {
  MSG message;
  int count = 0;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessage(&message);
    ++count;
  }
  return count;
}

}  // namespace controller

// Reads per second through the device with no settle time and no dwell. On a
// virtual clock the boards' busy-waits take no time, so what is measured is the
// software's share of a read: the driver, the kernel layer and the simulated
// boards. On the real clock the busy-waits of the port protocol (at least 386 µs a
// read: six strobed word writes and the 128-word read-out) come on top.
#include <benchmark/benchmark.h>

#include <optional>

#include "Acqdrv/Acqdrv.h"
#include "acqdrvtesting/FreshParameters.h"
#include "kernel/Synch.h"
#include "kernel/VirtualClock.h"
#include "sim/SimulatedInstrument.h"
#include "testing/TempMachineRoot.h"

namespace {

void readWithoutSettleOrDwell(benchmark::State& state, bool virtualClock, const char* goal) {
  std::optional<kernel::VirtualClock> clock;
  if (virtualClock) clock.emplace();
  testing::TempMachineRoot root;
  acqdrv_test::writeFreshParameters();
  kernel::installBoards(std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry()));
  NTSTATUS status;
  auto driver = kernel::loadDriver(DriverEntry, acqdrv_test::registryPath, status);
  HANDLE device = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (!driver || device == INVALID_HANDLE_VALUE) {
    state.SkipWithError("the device did not start");
    return;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DataPoint point{};
  std::int64_t failed = 0;
  for (auto _ : state) {
    DWORD bytes = 0;
    DeviceIoControl(device, AcqdrvIoctlDetectorRead, &point, sizeof point, &point, sizeof point, &bytes, &overlapped);
    if (!GetOverlappedResult(device, &overlapped, &bytes, TRUE) || bytes != sizeof point) ++failed;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
  state.SetLabel(goal);
  CloseHandle(overlapped.hEvent);
  CloseHandle(device);
  kernel::unloadDriver(driver);
  kernel::installBoards(nullptr);
}

void BM_SoftwareShareOfARead(benchmark::State& state) {
  readWithoutSettleOrDwell(state, true, "goal <= 20 us per read");
}

void BM_ReadOnTheRealClock(benchmark::State& state) {
  readWithoutSettleOrDwell(state, false, "386 us of board busy-waits a read; goal: software <= 20 us on top");
}

BENCHMARK(BM_SoftwareShareOfARead)->UseRealTime();
BENCHMARK(BM_ReadOnTheRealClock)->UseRealTime();

}  // namespace

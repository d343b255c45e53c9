// A buffered control request to an in-process device and back.
#include <benchmark/benchmark.h>

#include <cstring>

#include "kernel/Driver.h"
#include "kernel/File.h"
#include "testing/TempMachineRoot.h"

namespace {

constexpr ULONG IOCTL_ECHO = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);

// Buffered requests use one buffer for input and output, so reporting the input length as the
// returned length echoes the data without a copy.
NTSTATUS echo(CDevice&, IRP& irp) {
  irp.IoStatus = {STATUS_SUCCESS, irp.InputBufferLength};
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

NTSTATUS entry(DRIVER_OBJECT& driver, const std::string&) {
  driver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = echo;
  struct BenchDevice : CDevice {
    explicit BenchDevice(DRIVER_OBJECT& driver) : CDevice(driver, "Bench0", FILE_DEVICE_UNKNOWN, true) {
      // Gives the device the name that CreateFile opens below as \\.\Bench0.
      CreateWin32Name("Bench0");
    }
  };
  BenchDevice* device;
  return CreateDevice(driver, device);
}

void BM_DeviceIoControl(benchmark::State& state) {
  // Declared first, so it is destroyed after everything that follows.
  testing::TempMachineRoot root;
  NTSTATUS status;
  auto driver = kernel::loadDriver(entry, "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\bench", status);
  HANDLE device = CreateFile("\\\\.\\Bench0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const auto size = static_cast<DWORD>(state.range(0));
  std::vector<BYTE> input(size, 1), output(size);
  DWORD returned;
  // Only the request is timed; loading the driver and opening the handle stay outside.
  for (auto _ : state) {
    DeviceIoControl(device, IOCTL_ECHO, input.data(), size, output.data(), size, &returned, nullptr);
    benchmark::DoNotOptimize(output.data());
  }
  // The handle is closed before the driver that serves it is unloaded.
  CloseHandle(device);
  kernel::unloadDriver(driver);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("goal <= 5 us a request (a detector read's software share is <= 20 us)");
}
BENCHMARK(BM_DeviceIoControl)->Arg(12)->Arg(276);

}  // namespace

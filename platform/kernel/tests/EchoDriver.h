#pragma once
// A small driver for the tests of the device layer. Its device "Echo0" (also
// "EchoAlias") is exclusive and serves:
// - IOCTL_ECHO at once: the input comes back; an output shorter than the input is refused;
// - IOCTL_DELAY through the start-I/O queue: completes after the milliseconds of its
//   input, with the tick count of completion as output;
// - IOCTL_COUNT through the start-I/O queue: starts the test board, whose interrupt
//   leads to a DPC that returns the board's count;
// - IOCTL_OVERSTATE at once: claims twice as many bytes as the output holds;
// - IOCTL_PARTIAL at once: fills the output and warns that more data was there.
#include <atomic>
#include <functional>
#include <string>

#include "kernel/CDevice.h"
#include "kernel/CTimer.h"
#include "kernel/Driver.h"
#include "kernel/File.h"
#include "kernel/PortIo.h"

namespace echo {

constexpr ULONG IOCTL_ECHO = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG IOCTL_DELAY = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG IOCTL_COUNT = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG IOCTL_OVERSTATE = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG IOCTL_PARTIAL = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS);

constexpr ULONG boardPort = 0x300;
constexpr ULONG boardLine = 5;

// Counts board starts and raises the interrupt for each.
class Board : public kernel::PortIo {
 public:
  BYTE readByte(ULONG) override { return 0; }
  WORD readWord(ULONG port) override { return port == boardPort ? static_cast<WORD>(starts) : 0; }
  void writeByte(ULONG, BYTE) override {}
  void writeWord(ULONG port, WORD) override {
    if (port == boardPort) {
      ++starts;
      kernel::raiseInterrupt(boardLine);
    }
  }
  std::atomic<int> starts{0};
};

class EchoDevice : public CDevice {
 public:
  explicit EchoDevice(DRIVER_OBJECT& driver);
  ~EchoDevice() override;

  CTimer delay;
  std::atomic<int> interrupts{0};
  std::atomic<int> ticks{0};
  // The thread that completed the last delayed or counting request.
  std::atomic<DWORD> completedOn{0};
  // Run in the start of a delayed or counting request: before it looks at the
  // request, and after the timer or board started.
  std::function<void()> beforeStart;
  std::function<void()> afterStart;
};

NTSTATUS DriverEntry(DRIVER_OBJECT& driver, const std::string& registryPath);
// An entry that always fails.
NTSTATUS FailingEntry(DRIVER_OBJECT& driver, const std::string& registryPath);

inline std::atomic<int> unloads{0};
inline std::string lastRegistryPath;

}  // namespace echo

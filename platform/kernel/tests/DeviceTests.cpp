/*
 * Drives the echo driver through the Win32 device calls on a virtual clock, so a request's
 * finishing time can be checked to the millisecond. The fixture loads the driver against a board
 * it installs, keeps the handles a test opens, and closes them before it unloads the driver. Tests
 * send control codes and read results from the output buffer and the OVERLAPPED, while public
 * members of the device object give hooks into start-I/O and counts of interrupts and ticks.
 * Pending requests move on when a test advances the clock. The other tests cover the status
 * mapping, a timer alone, debug output and a device whose constructor fails.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "EchoDriver.h"
#include "kernel/CEventLog.h"
#include "kernel/Debug.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace {

class DeviceTest : public ::testing::MachineRootTest {
 protected:
  // The board is installed before the driver loads and removed after the unload call in TearDown,
  // so the driver does not load without one.
  void SetUp() override {
    kernel::installBoards(board_);
    NTSTATUS status;
    driver_ =
        kernel::loadDriver(echo::DriverEntry, "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\echo", status);
    // A failed assertion here skips the test body but not TearDown, which is why TearDown checks
    // driver_ before unloading.
    ASSERT_TRUE(driver_);
    // Borrowed from the driver's device list. The cast is unchecked and relies on the driver's
    // first device being an EchoDevice.
    device_ = static_cast<echo::EchoDevice*>(driver_->Devices.front().get());
  }
  void TearDown() override {
    // Handles go first: an open handle holds back the unload, as UnloadWaitsForTheLastHandle
    // shows.
    for (HANDLE handle : handles_) CloseHandle(handle);
    if (driver_) kernel::unloadDriver(driver_);
    kernel::installBoards(nullptr);
  }

  HANDLE open(const char* name = "\\\\.\\Echo0", bool overlapped = true) {
    HANDLE handle = CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    // A failed open is not recorded, so TearDown closes only handles that were really opened.
    if (handle != INVALID_HANDLE_VALUE) handles_.push_back(handle);
    return handle;
  }
  HANDLE event() {
    // Manual reset: the event stays signalled after a wait, so a test can poll it and then still
    // call GetOverlappedResult with waiting on.
    HANDLE handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    handles_.push_back(handle);
    return handle;
  }
  void close(HANDLE handle) {
    // Forgetting the handle first keeps TearDown from closing it a second time.
    std::erase(handles_, handle);
    CloseHandle(handle);
  }
  // Starts a delayed request; it stays pending.
  void startDelay(HANDLE device, DWORD milliseconds, OVERLAPPED& overlapped, DWORD& output) {
    // The caller's `overlapped` and `output` are written when the request ends, so both must live
    // until then. A failed assertion in this helper leaves only the helper; the test goes on.
    overlapped.hEvent = event();
    ASSERT_FALSE(DeviceIoControl(device, echo::IOCTL_DELAY, &milliseconds, sizeof milliseconds, &output, sizeof output,
                                 nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }

  // Starts at 5000, so a 100 ms delay begun at once reports 5100. Being declared first, it is
  // destroyed after the other members.
  kernel::VirtualClock clock_{5000};
  std::shared_ptr<echo::Board> board_ = std::make_shared<echo::Board>();
  std::shared_ptr<DRIVER_OBJECT> driver_;
  echo::EchoDevice* device_ = nullptr;
  std::vector<HANDLE> handles_;
};

TEST_F(DeviceTest, OpensByEitherNameWithoutRegardToCaseAndOnlyOnceAtATime) {
  HANDLE first = open("\\\\.\\echoalias");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // open() asks for shared reading and writing, so the refusal comes from the device being
  // exclusive, not from the share flags. It also shows that the alias and Echo0 lead to the same
  // device.
  EXPECT_EQ(open("\\\\.\\Echo0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  close(first);
  EXPECT_NE(open("\\\\.\\ECHO0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(open("\\\\.\\Nothing0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceTest, BufferedRequestCopiesInputAndOutput) {
  HANDLE device = open("\\\\.\\Echo0", false);
  const char input[] = "acqdrv";
  char output[16] = {};
  DWORD returned = 0;
  ASSERT_TRUE(
      DeviceIoControl(device, echo::IOCTL_ECHO, input, sizeof input, output, sizeof output, &returned, nullptr));
  // Seven bytes: six letters and the terminator, which is what lets the output be compared as a
  // string.
  EXPECT_EQ(returned, sizeof input);
  EXPECT_STREQ(output, "acqdrv");
}

TEST_F(DeviceTest, RequestWithTooSmallAnOutputIsRefusedAndWritesNothing) {
  HANDLE device = open();
  const char input[] = "twelve bytes";
  char output[4] = {'-', '-', '-', '-'};
  // Starts at a value the call must overwrite, so the 0 checked below proves that the count was
  // written. The input is 13 bytes with its terminator, against 4 bytes of output.
  DWORD returned = 99;
  EXPECT_FALSE(
      DeviceIoControl(device, echo::IOCTL_ECHO, input, sizeof input, output, sizeof output, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(std::memcmp(output, "----", 4), 0);
}

TEST_F(DeviceTest, CallerNeverGetsMoreThanItsOutputHolds) {
  HANDLE device = open();
  char output[8] = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(device, echo::IOCTL_OVERSTATE, nullptr, 0, output, sizeof output, &returned, nullptr));
  EXPECT_EQ(returned, sizeof output);  // and nothing written past it
}

TEST_F(DeviceTest, WarningStatusFailsTheCallYetDeliversTheData) {
  HANDLE device = open();
  char output[6] = {};
  DWORD returned = 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event();
  EXPECT_FALSE(DeviceIoControl(device, echo::IOCTL_PARTIAL, nullptr, 0, output, sizeof output, &returned, &overlapped));
  // A warning status is not success, so the call returns false, but unlike an error it still
  // copies the data and the count.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(returned, sizeof output);
  EXPECT_EQ(std::memcmp(output, "pppppp", sizeof output), 0);
  DWORD bytes = 0;
  // Asking again through the OVERLAPPED must give the same failure and the same byte count as the
  // call itself.
  EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(bytes, sizeof output);
}

TEST_F(DeviceTest, UnservedRequestFailsWithTheMappedError) {
  HANDLE device = open();
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(device, CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS), nullptr,
                               0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST(NtStatusTest, StatusesMapToSystemErrorsAndHresultsAsTheSystemDoes) {
  struct Case {
    NTSTATUS status;
    LONG error;
  } cases[] = {
      {STATUS_SUCCESS, ERROR_SUCCESS},
      {STATUS_PENDING, ERROR_IO_PENDING},
      {STATUS_UNSUCCESSFUL, ERROR_GEN_FAILURE},
      {STATUS_NOT_IMPLEMENTED, ERROR_INVALID_FUNCTION},
      {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
      {STATUS_INVALID_BUFFER_SIZE, ERROR_INVALID_USER_BUFFER},
      {STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
      {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
      {STATUS_INSUFFICIENT_RESOURCES, ERROR_NO_SYSTEM_RESOURCES},
      {STATUS_NO_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
      {STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {ntStatus(0xC0DE0001), ERROR_MR_MID_NOT_FOUND},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RtlNtStatusToDosError(c.status), static_cast<ULONG>(c.error)) << std::hex << c.status;
  // The conversion sets bit 0x10000000 in the status: 0xC000000D becomes 0xD000000D.
  EXPECT_EQ(HRESULT_FROM_NT(STATUS_INVALID_PARAMETER), static_cast<HRESULT>(0xD000000D));
}

TEST_F(DeviceTest, OverlappedRequestCompletesLaterThroughItsEvent) {
  HANDLE device = open();
  OVERLAPPED overlapped{};
  DWORD output = 0;
  startDelay(device, 100, overlapped, output);
  DWORD bytes = 0;
  EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  // One millisecond short of the deadline the event must still be unset; the next advance reaches
  // 5100 exactly.
  clock_.advance(99);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_TIMEOUT);
  clock_.advance(1);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
  EXPECT_EQ(bytes, sizeof output);
  EXPECT_EQ(output, 5100u);
}

TEST_F(DeviceTest, QueuedRequestsRunOneAtATimeInArrivalOrder) {
  HANDLE device = open();
  OVERLAPPED first{}, second{};
  DWORD firstDone = 0, secondDone = 0;
  startDelay(device, 100, first, firstDone);
  startDelay(device, 50, second, secondDone);
  clock_.advance(1000);
  DWORD bytes;
  ASSERT_TRUE(GetOverlappedResult(device, &first, &bytes, TRUE));
  ASSERT_TRUE(GetOverlappedResult(device, &second, &bytes, TRUE));
  EXPECT_EQ(firstDone, 5100u);
  // The second delay starts counting only when the first request ends: 5100 + 50 = 5150. Had both
  // run side by side, it would read 5050.
  EXPECT_EQ(secondDone, 5150u);
}

TEST_F(DeviceTest, ClosingTheHandleCancelsItsPendingRequests) {
  HANDLE device = open();
  OVERLAPPED current{}, queued{};
  DWORD a = 0, b = 0;
  startDelay(device, 100, current, a);
  startDelay(device, 100, queued, b);
  // The first request is the one in progress and the other waits behind it, so the close has to
  // end both kinds. No time passes before the events are checked.
  close(device);
  for (OVERLAPPED* overlapped : {&current, &queued}) {
    EXPECT_EQ(WaitForSingleObject(overlapped->hEvent, 0), WAIT_OBJECT_0);
    // The status is read straight from the OVERLAPPED because the handle is already closed and
    // can't be passed to GetOverlappedResult.
    EXPECT_EQ(static_cast<NTSTATUS>(overlapped->Internal), STATUS_CANCELLED);
  }
  // Goes past the delay the cancelled request had asked for, to show that nothing writes to its
  // output afterwards.
  clock_.advance(1000);
  EXPECT_EQ(a, 0u);
  // The device is free again and serves the next caller.
  HANDLE again = open();
  OVERLAPPED next{};
  DWORD c = 0;
  startDelay(again, 10, next, c);
  clock_.advance(10);
  DWORD bytes;
  EXPECT_TRUE(GetOverlappedResult(again, &next, &bytes, TRUE));
}

// The deferred call that completes the current request starts the next one; the
// handle closes just as the driver's start-I/O routine gets that next request.
TEST_F(DeviceTest, HandleClosingWhileTheNextRequestStartsLeavesItWhole) {
  HANDLE device = open();
  OVERLAPPED current{}, next{};
  DWORD a = 0, b = 0;
  startDelay(device, 100, current, a);
  startDelay(device, 100, next, b);
  // Set after both requests are sent, so that it meets the start of `next`, which comes at 5100
  // when `current` completes.
  device_->beforeStart = [&] {
    device_->beforeStart = nullptr;
    // Joining inside the hook makes the close finish before start-I/O goes on. A close that waited
    // for the start routine to return would hang here.
    std::thread([&] { close(device); }).join();
  };
  clock_.advance(100);
  ASSERT_EQ(WaitForSingleObject(current.hEvent, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(static_cast<NTSTATUS>(current.Internal), STATUS_SUCCESS);
  EXPECT_EQ(a, 5100u);
  ASSERT_EQ(WaitForSingleObject(next.hEvent, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(static_cast<NTSTATUS>(next.Internal), STATUS_CANCELLED);
  // `next` would have been due at 5200; its output must stay untouched well beyond that.
  clock_.advance(1000);
  EXPECT_EQ(b, 0u);
}

// A driver that holds the device spin lock may use the current request it finds:
// the request ends only after it is no longer current.
TEST_F(DeviceTest, CurrentRequestIsNeverOneThatHasEnded) {
  // The clock stands still throughout: a delay of 0 ends without it, while the 1000 ms one can end
  // only by being cancelled.
  struct Case {
    const char* name;
    DWORD delay;
    bool cancel;
  } cases[] = {{"completed by the driver", 0, false}, {"cancelled by the caller", 1000, true}};
  HANDLE device = open();
  OVERLAPPED overlapped{};
  overlapped.hEvent = event();
  std::atomic<bool> stop{false};
  std::atomic<int> ended{0};
  std::thread driverSide([&] {
    while (!stop) {
      device_->AcquireSpinLock();
      // Only delay requests are sent here, so another control code means the IRP no longer holds a
      // live request, and a cancelled status means it ended while still current. Either one
      // counts.
      if (IRP* irp = device_->CurrentIrp())
        ended += irp->IoControlCode != echo::IOCTL_DELAY || irp->IoStatus.Status == STATUS_CANCELLED;
      device_->ReleaseSpinLock();
    }
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Many rounds, so that the polling thread meets requests at different points of their
    // completion.
    for (int i = 0; i < 500; ++i) {
      DWORD output = 0;
      // False is expected for the 0 ms delay too; the outcome is taken from GetOverlappedResult
      // below.
      ASSERT_FALSE(DeviceIoControl(device, echo::IOCTL_DELAY, &c.delay, sizeof c.delay, &output, sizeof output, nullptr,
                                   &overlapped));
      if (c.cancel) CancelIo(device);
      DWORD bytes;
      // Waits for the end of the request, which must come before the next round reuses the same
      // OVERLAPPED and event.
      ASSERT_EQ(GetOverlappedResult(device, &overlapped, &bytes, TRUE), !c.cancel);
    }
  }
  stop = true;
  driverSide.join();
  EXPECT_EQ(ended, 0);
}

TEST_F(DeviceTest, CancelIoCancelsOnlyTheCallingThreadsRequests) {
  HANDLE device = open();
  OVERLAPPED mine{};
  DWORD mineDone = 0;
  struct Other {
    HANDLE device;
    OVERLAPPED overlapped{};
    DWORD done = 0;
  } other{device};
  other.overlapped.hEvent = event();
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* o = static_cast<Other*>(p);
        DWORD milliseconds = 200;
        DeviceIoControl(o->device, echo::IOCTL_DELAY, &milliseconds, sizeof milliseconds, &o->done, sizeof o->done,
                        nullptr, &o->overlapped);
        return 0;
      },
      &other, 0, nullptr);
  // Once the thread has ended, its request is already with the device, so `mine` queues behind it.
  // The request outlives the thread that made it.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  startDelay(device, 100, mine, mineDone);

  ASSERT_TRUE(CancelIo(device));
  DWORD bytes;
  EXPECT_FALSE(GetOverlappedResult(device, &mine, &bytes, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  clock_.advance(200);
  EXPECT_TRUE(GetOverlappedResult(device, &other.overlapped, &bytes, TRUE));
  // Begun at 5000 with a delay of 200, and not disturbed by the cancelling of the request behind
  // it.
  EXPECT_EQ(other.done, 5200u);
}

TEST_F(DeviceTest, BoardInterruptRunsTheServiceRoutineAndItsDeferredCall) {
  HANDLE device = open();
  OVERLAPPED overlapped{};
  overlapped.hEvent = event();
  DWORD count = 0;
  DeviceIoControl(device, echo::IOCTL_COUNT, nullptr, 0, &count, sizeof count, nullptr, &overlapped);
  // Lets work that is already due run, without advancing the clock.
  clock_.settle();
  DWORD bytes;
  ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(device_->interrupts, 1);
}

// A board that interrupts at once, or a timer of 0 ms, started by the driver in the
// caller's request: the request completes on the caller's thread before the call
// returns, without a hand-off to another thread.
TEST_F(DeviceTest, WorkTheDriverMakesDueAtOnceRunsOnTheCallersThread) {
  HANDLE device = open();
  const DWORD noDelay = 0;
  for (ULONG code : {echo::IOCTL_COUNT, echo::IOCTL_DELAY}) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event();
    DWORD output = 0;
    // Cleared each round, so the second code can't pass on the thread id left by the first.
    device_->completedOn = 0;
    DeviceIoControl(device, code, &noDelay, sizeof noDelay, &output, sizeof output, nullptr, &overlapped);
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0) << code;
    EXPECT_EQ(device_->completedOn, GetCurrentThreadId()) << code;
  }
}

// The dispatch thread, woken while the driver starts the request, runs other work but
// leaves the work due at once to the caller.
TEST_F(DeviceTest, DispatchThreadAwakeDuringTheRequestLeavesItsWorkToTheCaller) {
  HANDLE device = open();
  HANDLE otherRan = event();
  CTimer other;
  other.SetCallback([](void* ran) { SetEvent(static_cast<HANDLE>(ran)); }, otherRan);
  device_->afterStart = [&] {
    // Started from a separate thread so that the timer isn't the caller's own and falls to the
    // dispatch thread.
    std::thread([&] { other.Start(0); }).join();
    WaitForSingleObject(otherRan, INFINITE);
  };
  const DWORD noDelay = 0;
  for (ULONG code : {echo::IOCTL_COUNT, echo::IOCTL_DELAY}) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event();
    DWORD output = 0;
    DeviceIoControl(device, code, &noDelay, sizeof noDelay, &output, sizeof output, nullptr, &overlapped);
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0) << code;
    EXPECT_EQ(device_->completedOn, GetCurrentThreadId()) << code;
  }
  // The hook refers to locals of this test, while the device lives on until TearDown.
  device_->afterStart = nullptr;
}

TEST_F(DeviceTest, SynchronisedSectionHoldsTheInterruptOff) {
  struct Section {
    echo::EchoDevice* device;
    // Starts at -1, so that the 0 expected below also proves the section ran.
    int interruptsInside = -1;
  } section{device_};
  device_->SynchronizeExecution(
      [](void* p) {
        auto* s = static_cast<Section*>(p);
        kernel::raiseInterrupt(echo::boardLine);
        // Gives other threads a chance to run the service routine too early, if the section did
        // not hold it off.
        Sleep(0);
        s->interruptsInside = s->device->interrupts;
        return true;
      },
      &section);
  clock_.settle();
  EXPECT_EQ(section.interruptsInside, 0);
  // The interrupt was held back, not lost: it is serviced after the section ends.
  EXPECT_EQ(device_->interrupts, 1);
}

TEST_F(DeviceTest, IoTimerTicksOnceASecondUntilStopped) {
  device_->StartIoTimer();
  clock_.advance(3500);
  // Ticks fall at 6000, 7000 and 8000; the clock now stands at 8500.
  EXPECT_EQ(device_->ticks, 3);
  device_->StopIoTimer();
  clock_.advance(3000);
  EXPECT_EQ(device_->ticks, 3);
}

TEST(CTimerTest, OneShotTimerRunsOnceAndCanBeCancelled) {
  kernel::VirtualClock clock;
  std::atomic<int> runs{0};
  CTimer timer;
  timer.SetCallback([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &runs);
  timer.Start(100);
  timer.Start(200);  // replaces the first expiry
  // Passes the first expiry at 100 but not the second at 200, so a run here would mean the old
  // expiry was still in force.
  clock.advance(150);
  EXPECT_EQ(runs, 0);
  clock.advance(50);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer.Cancelled());
  timer.Start(100);
  // True because the timer was still pending.
  EXPECT_TRUE(timer.Cancel());
  EXPECT_TRUE(timer.Cancelled());
  clock.advance(1000);
  EXPECT_EQ(runs, 1);
}

TEST_F(DeviceTest, UnloadWaitsForTheLastHandle) {
  // A count outside the fixture, so it has to be reset before use.
  echo::unloads = 0;
  HANDLE device = open();
  // Returns with the handle still open. The unload is only requested, and the device goes on
  // serving that handle until it closes.
  kernel::unloadDriver(driver_);
  EXPECT_EQ(echo::unloads, 0);
  EXPECT_FALSE(kernel::driverUnloaded(*driver_));
  const char input[] = "still here";
  char output[16];
  DWORD returned;
  EXPECT_TRUE(
      DeviceIoControl(device, echo::IOCTL_ECHO, input, sizeof input, output, sizeof output, &returned, nullptr));
  close(device);
  EXPECT_EQ(echo::unloads, 1);
  EXPECT_TRUE(kernel::driverUnloaded(*driver_));
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The driver is already unloaded; an empty pointer keeps TearDown from unloading it again.
  driver_.reset();
}

TEST_F(DeviceTest, EventLogKeepsIdsAndInsertionStrings) {
  CEventLog log(*device_);
  const char* strings[] = {"768", "4\twith a tab"};
  log.LogError(0xC0070002, 2, strings);
  log.LogError(0xC0070004, 0, nullptr);
  auto entries = kernel::readEventLog();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].source, "\\Device\\Echo0");
  EXPECT_EQ(entries[0].messageId, 0xC0070002u);
  EXPECT_EQ(entries[0].strings, (std::vector<std::string>{"768", "4\twith a tab"}));
  // Entries carry the virtual clock's time, which has not moved from 5000.
  EXPECT_EQ(entries[0].time, 5000u);
  EXPECT_EQ(entries[1].messageId, 0xC0070004u);
  EXPECT_TRUE(entries[1].strings.empty());
}

TEST(DebugPrintTest, LinesGoToTheTrace) {
  trace::CaptureSink sink;
  DbgPrint("acqdrv: missing %s\r\n", "GPIO13Base");
  OutputDebugString("TPostThread ProcessMessages\n");
  // The newline ends a line and is dropped, but the carriage return before it is kept.
  EXPECT_EQ(sink.lines(), (std::vector<std::string>{"acqdrv: missing GPIO13Base\r", "TPostThread ProcessMessages"}));
}

using CreateDeviceTest = ::testing::MachineRootTest;

TEST_F(CreateDeviceTest, RaisedStatusComesBackAndLeavesNoDevice) {
  struct Refused : CDevice {
    explicit Refused(DRIVER_OBJECT& driver) : CDevice(driver, "Refused0", FILE_DEVICE_UNKNOWN, false) {
      // The name is made before the constructor throws, so the failure has something to undo; the
      // CreateFile below checks that the name is gone.
      CreateWin32Name("Refused0");
      ThrowStatusExceptionFromConstructor(STATUS_INSUFFICIENT_RESOURCES, "refused");
    }
  };
  DRIVER_OBJECT driver;
  // A non-null marker, not to be dereferenced, so that the null checked below shows CreateDevice
  // wrote it.
  Refused* device = reinterpret_cast<Refused*>(1);
  EXPECT_EQ(CreateDevice(driver, device), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(device, nullptr);
  EXPECT_TRUE(driver.Devices.empty());
  EXPECT_EQ(CreateFile("\\\\.\\Refused0", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

}  // namespace

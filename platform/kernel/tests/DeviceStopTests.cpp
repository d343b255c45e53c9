// Stopping a device's I/O timer and interrupt while its routines are queued or running.
#include <gtest/gtest.h>

#include <atomic>

#include "kernel/CTimer.h"
#include "kernel/Driver.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"

namespace {

constexpr ULONG stopLine = 7;

// A routine that, once entered, holds the dispatch thread until released.
struct Gate {
  Gate() : release(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() { CloseHandle(release); }
  void pass() {
    ++entered;
    WaitForSingleObject(release, INFINITE);
    finished = true;
  }
  HANDLE release;
  std::atomic<int> entered{0};
  std::atomic<bool> finished{false};
};

class StoppedDevice : public CDevice {
 public:
  StoppedDevice(DRIVER_OBJECT& driver, Gate& gate)
      : CDevice(driver, "Stopped0", FILE_DEVICE_UNKNOWN, false), gate(gate) {
    InitializeIoTimer([](CDevice& self, void*) { static_cast<StoppedDevice&>(self).gate.pass(); }, nullptr);
    NTSTATUS status = InitializeInterrupt(
        stopLine, [](void*) { return true; },
        [](CDevice& self, IRP*, void*) { static_cast<StoppedDevice&>(self).gate.pass(); }, nullptr);
    if (!NT_SUCCESS(status)) ThrowStatusExceptionFromConstructor(status, "stopped: line taken");
  }

  Gate& gate;
};

class DeviceStopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateDevice(driver_, device_, gate_), STATUS_SUCCESS); }
  void TearDown() override {
    SetEvent(gate_.release);
    driver_.Devices.clear();
  }

  kernel::VirtualClock clock_;
  Gate gate_;
  DRIVER_OBJECT driver_;
  StoppedDevice* device_ = nullptr;
};

// Stops the device on a thread of its own and notes whether the routine had
// finished by the time the stop returned.
struct Stopper {
  void (*stop)(CDevice& device);
  CDevice* device;
  Gate* gate;
  bool routineFinishedFirst = false;
};

TEST_F(DeviceStopTest, StopWaitsForTheRoutineThatIsRunning) {
  struct Case {
    const char* name;
    void (*start)(CDevice& device, kernel::VirtualClock& clock);
    void (*stop)(CDevice& device);
  } cases[] = {
      {"I/O timer",
       [](CDevice& device, kernel::VirtualClock& clock) {
         device.StartIoTimer();
         clock.advance(1000);
       },
       [](CDevice& device) { device.StopIoTimer(); }},
      {"deferred call",
       [](CDevice& device, kernel::VirtualClock& clock) {
         device.RequestDpc(nullptr, nullptr);
         clock.settle();
       },
       [](CDevice& device) { device.DisconnectInterrupt(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEvent(gate_.release);
    gate_.finished = false;
    c.start(*device_, clock_);
    ASSERT_EQ(gate_.entered, 1);

    Stopper stopper{c.stop, device_, &gate_};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* s = static_cast<Stopper*>(p);
          s->stop(*s->device);
          s->routineFinishedFirst = s->gate->finished;
          return 0;
        },
        &stopper, 0, nullptr);
    clock_.settle();  // the stop is under way while the routine still runs
    SetEvent(gate_.release);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(stopper.routineFinishedFirst);
    clock_.advance(5000);
    EXPECT_EQ(gate_.entered, 1);  // and it does not run again
    gate_.entered = 0;
  }
}

TEST_F(DeviceStopTest, DisconnectTakesBackAQueuedDeferredCall) {
  // A timer routine holds the dispatch thread, so the deferred call waits behind it.
  Gate busy;
  CTimer blocker;
  blocker.SetCallback([](void* gate) { static_cast<Gate*>(gate)->pass(); }, &busy);
  blocker.Start(0);
  clock_.settle();
  ASSERT_EQ(busy.entered, 1);

  EXPECT_TRUE(device_->RequestDpc(nullptr, nullptr));
  device_->DisconnectInterrupt();
  EXPECT_FALSE(device_->RequestDpc(nullptr, nullptr));
  SetEvent(busy.release);
  clock_.settle();
  EXPECT_EQ(gate_.entered, 0);
}

TEST_F(DeviceStopTest, IoTimerStoppedFromItsOwnTickDoesNotTickAgain) {
  struct Once {
    static void tick(CDevice& device, void* count) {
      ++*static_cast<int*>(count);
      device.StopIoTimer();
    }
  };
  int ticks = 0;
  device_->InitializeIoTimer(Once::tick, &ticks);
  device_->StartIoTimer();
  clock_.advance(5000);
  EXPECT_EQ(ticks, 1);
  device_->StartIoTimer();
  clock_.advance(1000);
  EXPECT_EQ(ticks, 2);
}

}  // namespace

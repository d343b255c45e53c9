#pragma once
// The acquisition driver over simulated boards on a virtual clock, in a temporary
// machine root, with the process's configuration and analyzer values as a fresh
// installation has them.
#include <functional>
#include <memory>

#include "enginetesting/SimulatedDriver.h"
#include "controllercore/SpectrometerConfig.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"

namespace controller {

// Runs `call` while another thread moves the clock on in steps of `stepMs`; for calls that
// wait on the kernel's threads.
void runWithClockMoving(kernel::VirtualClock& clock, const std::function<void()>& call, std::uint64_t stepMs);

class EngineTest : public ::testing::MachineRootTest {
 protected:
  EngineTest();
  ~EngineTest() override;

  void startDriver(sim::SpectrumModel model = sim::SpectrumModel::standard());
  void stopDriver();
  // Moves the clock on in steps, running the calls posted to this thread, until
  // `done` holds; false when it still does not after `limitMs`.
  bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs = 600000, std::uint64_t stepMs = 100);
  // Runs a call that ends an accumulation or the controller: their threads need the clock to
  // move to see the end. The clock moves on in steps of `stepMs` while the call runs.
  void withClockRunning(const std::function<void()>& call, std::uint64_t stepMs = 10);

  kernel::VirtualClock clock_{1000};
  std::unique_ptr<SimulatedDriver> driver_;
  sim::SimulatedInstrument* boards_ = nullptr;

 private:
  SpectrometerConfig savedConfig_;
};

}  // namespace controller

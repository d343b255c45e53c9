/*
 * Sets up and restores the process-wide state that engine tests share, and drives the virtual
 * clock for them. The test thread either moves the clock itself through runUntil, which also runs
 * the calls posted to it, or leaves that to a ticker thread through runWithClockMoving while it is
 * held up in a call of its own.
 */
#include "enginetesting/EngineFixture.h"

#include "engine/AnalyzerState.h"
#include "controllercore/ConfigurationReader.h"
#include "kernel/Synch.h"

#include <atomic>
#include <thread>

namespace controller {

namespace {

void resetAnalyzer() {
  selectResolution(2);
  auto& state = analyzerState();
  state.spotOffset = 0.0;
  state.dwell = 200;
  state.referenceEnergy = spectrometerConfig().ReferenceEnergy;
  state.previousVr = 0.0f;
  state.previousV1 = 0.0f;
}

}  // namespace

EngineTest::EngineTest() : savedConfig_(spectrometerConfig()) {
  if (!configurationInitialised()) InitializeFromRegistry(true);
  replaceSpectrometerConfig(SpectrometerConfig{});
  resetAnalyzer();
  acqdrv_test::writeFreshParameters();
}

EngineTest::~EngineTest() {
  stopDriver();
  pump();
  // The configuration goes back first, since resetAnalyzer takes the reference energy from it.
  replaceSpectrometerConfig(savedConfig_);
  resetAnalyzer();
}

void EngineTest::startDriver(sim::SpectrumModel model) {
  driver_ = std::make_unique<SimulatedDriver>(std::move(model));
  boards_ = &driver_->boards();
  ASSERT_EQ(driver_->status(), STATUS_SUCCESS);
}

void EngineTest::stopDriver() {
  driver_.reset();
  boards_ = nullptr;
}

bool EngineTest::runUntil(const std::function<bool()>& done, std::uint64_t limitMs, std::uint64_t stepMs) {
  for (std::uint64_t waited = 0;; waited += stepMs) {
    clock_.settle();
    pump();
    if (done()) return true;
    // The condition is tested before the limit, so even a limit of 0 checks it once, without
    // moving the clock.
    if (waited >= limitMs) return false;
    clock_.advance(stepMs);
  }
}

void runWithClockMoving(kernel::VirtualClock& clock, const std::function<void()>& call, std::uint64_t stepMs) {
  // The clock moves only while every thread waits in the kernel, so the end is awaited there too.
  std::atomic<bool> done = false;
  HANDLE stopped = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread ticker([&] {
    while (!done) clock.advance(stepMs);
    SetEvent(stopped);
  });
  auto stop = [&] {
    done = true;
    WaitForSingleObject(stopped, INFINITE);
    ticker.join();
    CloseHandle(stopped);
  };
  try {
    call();
  } catch (...) {
    // The ticker must be joined before the exception travels on: destroying a joinable std::thread
    // ends the process.
    stop();
    throw;
  }
  stop();
}

void EngineTest::withClockRunning(const std::function<void()>& call, std::uint64_t stepMs) {
  runWithClockMoving(clock_, call, stepMs);
}

}  // namespace controller

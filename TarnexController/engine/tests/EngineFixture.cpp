/*
 * Gives engine tests a known starting state and a simulated instrument driven by a controllable
 * clock. Construction swaps in a default configuration and writes the driver's registry
 * parameters; startDriver then installs the simulated boards and loads the driver. runUntil
 * alternates message dispatch with clock steps until a condition holds, and destruction unloads
 * the driver before it restores the saved configuration.
 */
#include "EngineFixture.h"

#include "AnalyzerState.h"
#include "Detector.h"
#include "kernel/PortIo.h"
#include "kernel/Window.h"
#include "registry/Key.h"

namespace controller {

namespace {

constexpr const char* registryPath = "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\acqdrv";
constexpr const char* parametersKey = "SYSTEM\\CurrentControlSet\\Services\\acqdrv\\Acqdrv0\\Parameters";

void resetAnalyzer() {
  selectResolution(2);
  auto& state = analyzerState();
  state.spotOffset = 0.0;
  state.dwell = 200;
  // Copied from the current configuration, so the configuration has to be replaced before
  // resetAnalyzer is called.
  state.referenceEnergy = spectrometerConfig().ReferenceEnergy;
  state.previousVr = 0.0f;
  state.previousV1 = 0.0f;
}

}  // namespace

EngineTest::EngineTest() : savedConfig_(spectrometerConfig()) {
  replaceSpectrometerConfig(SpectrometerConfig{});
  resetAnalyzer();
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, parametersKey);
  key.writeString("BufferMemoryType", "Q72");
  key.writeDword("InterruptNumber", 10);
  key.writeDword("GPIO12Base", 640);
  key.writeDword("GPIO13Base", 704);
  key.writeDword("GPIO14Base", 768);
  key.writeDword("Ctl12Null", 0);
  key.writeDword("Ctl13Null", 16);
  key.writeDword("Ctl14Null", 16);
}

EngineTest::~EngineTest() {
  stopDriver();
  pump();
  replaceSpectrometerConfig(savedConfig_);
  resetAnalyzer();
}

void EngineTest::startDriver(sim::SpectrumModel model) {
  boards_ = std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry(), std::move(model));
  kernel::installBoards(boards_);
  NTSTATUS status;
  driver_ = kernel::loadDriver(DriverEntry, registryPath, status);
  ASSERT_EQ(status, STATUS_SUCCESS);
}

void EngineTest::stopDriver() {
  // driver_ is cleared before the unload, so a second call, such as the destructor's after a test
  // stopped the driver itself, skips it.
  if (driver_) kernel::unloadDriver(std::exchange(driver_, nullptr));
  kernel::installBoards(nullptr);
  boards_.reset();
}

// The condition is tested before any time passes and again after the last step: limit 100 with
// step 30 gives up after 120 ms. stepMs must be above zero.
bool EngineTest::runUntil(const std::function<bool()>& done, std::uint64_t limitMs, std::uint64_t stepMs) {
  for (std::uint64_t waited = 0;; waited += stepMs) {
    clock_.settle();
    pump();
    if (done()) return true;
    if (waited >= limitMs) return false;
    clock_.advance(stepMs);
  }
}

int EngineTest::pump() {
  MSG message;
  int count = 0;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessage(&message);
    ++count;
  }
  return count;
}

}  // namespace controller

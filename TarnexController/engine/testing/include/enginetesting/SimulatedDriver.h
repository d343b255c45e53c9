#pragma once
// The acquisition driver loaded over simulated boards, with the parameters of a fresh
// installation in the machine root's registry; for the tests, the benchmarks and the
// peer program of the engine.
#include <memory>

#include "engine/AccumulatorBase.h"
#include "acqdrvtesting/FreshParameters.h"
#include "sim/SimulatedInstrument.h"

namespace controller {

class SimulatedDriver {
 public:
  explicit SimulatedDriver(sim::SpectrumModel model = sim::SpectrumModel::standard());
  ~SimulatedDriver();
  SimulatedDriver(const SimulatedDriver&) = delete;
  SimulatedDriver& operator=(const SimulatedDriver&) = delete;

  NTSTATUS status() const { return status_; }
  sim::SimulatedInstrument& boards() { return *boards_; }
  // From now on the driver reports `word` as its accessory word, whatever its commands set.
  void reportAccessoryWord(ULONG word);
  // From now on the driver refuses the control request `code` as busy.
  void refuseControl(ULONG code);

 private:
  std::shared_ptr<sim::SimulatedInstrument> boards_;
  std::shared_ptr<DRIVER_OBJECT> driver_;
  NTSTATUS status_ = STATUS_UNSUCCESSFUL;
};

// A scanned request at resolution 2 (111 eV pass energy, 15.3 eV over the detector).
AccumulationRequest scannedRequest(LONG scans, std::int32_t npts = 100, double lowbe = 270, double ww = 30);

// Runs the messages waiting for this thread; how many.
int pump();

}  // namespace controller

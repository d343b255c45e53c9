#pragma once
// What the main window asks of the run engine.
#include <vector>

#include "com/Variant.h"

namespace vorncore {

class RunEnginePort {
 public:
  virtual ~RunEnginePort() = default;

  // The state engine's "Run" with its values: checks the names and starts the Last Run copy.
  virtual void Run(const std::vector<com::Variant>& values) = 0;
  // Ends any accumulation and releases the instrument objects.
  virtual void AbortScan() = 0;
  virtual bool AcquisitionActive() const = 0;
  virtual void AcquisitionActive(bool active) = 0;
};

}  // namespace vorncore

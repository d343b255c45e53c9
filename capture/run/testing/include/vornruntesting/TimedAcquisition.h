#pragma once
// Row runners for tests of the interpreter: each acquisition row marks an accumulation active
// for a while of the kernel clock and then ends it; position tables run nothing.
#include <cstdint>

#include "ui/Timer.h"
#include "vornrun/RowRunners.h"
#include "vornrun/RunState.h"

namespace vornrun::testing {

class TimedAcquisition final : public RowRunners {
 public:
  TimedAcquisition(RunState& state, unsigned milliseconds);

  void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
               const std::vector<std::string>& values) override;
  bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                     const std::vector<std::string>& values) override;

  int acquisitions = 0;

 private:
  RunState& state_;
  ui::Timer done_;
};

}  // namespace vornrun::testing

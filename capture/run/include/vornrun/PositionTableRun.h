#pragma once
// The "PT M" row: for each position of its list the stage moves to the position's stored
// coordinates, the position's own document opens, and the position's recipe runs nested.
// Every other row goes on to `others`.
#include <string>

#include "vornrun/RunSession.h"

namespace vornrun {

class PositionTableRun final : public RowRunners {
 public:
  PositionTableRun(RunSession& run, RunPorts ports, RowRunners& others);

  void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
               const std::vector<std::string>& values) override;
  bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                     const std::vector<std::string>& values) override;

  // Queries the limit switches of the installed X, Y and Z axes; a position whose moves ended
  // at a limit adds a line to the report shown in "Motor Limit Hit!".
  void ReportMotorLimits(bool clearAxes, bool clearReport);

  long PositionNumber = 0;
  std::string PositionLabel;
  std::string LimitAxes;
  std::string LimitReport;

 private:
  struct Position;
  class Walk;

  RunSession& run_;
  RunPorts ports_;
  RowRunners& others_;
};

}  // namespace vornrun

#pragma once
// The row runners of a run: every acquisition row here, the position tables where `others`
// sends them.
#include "vornrun/DepthProfileRun.h"
#include "vornrun/RegionRows.h"
#include "vornrun/RowRunners.h"
#include "vornrun/UnscannedRows.h"

namespace vornrun {

class RunSession;

class AcquisitionRows final : public RowRunners {
 public:
  AcquisitionRows(RunSession& run, vorncore::ViewerControlPort& viewer, vorncore::ScriptPort& script,
                  RowRunners& others);

  void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
               const std::vector<std::string>& values) override;
  bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                     const std::vector<std::string>& values) override;

  RegionRows regions;
  UnscannedRows unscanned;
  DepthProfileRun depth;

 private:
  RowRunners& others_;
};

}  // namespace vornrun

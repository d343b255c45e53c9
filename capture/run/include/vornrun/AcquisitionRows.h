#pragma once
// The row runners of a run: the region, unscanned and I/O-control rows here, the other
// acquisition rows and the position tables where `others` sends them.
#include "vornrun/RegionRows.h"
#include "vornrun/RowRunners.h"
#include "vornrun/UnscannedRows.h"

namespace vornrun {

class RunEngine;

class AcquisitionRows final : public RowRunners {
 public:
  AcquisitionRows(RunEngine& engine, vorncore::ViewerControlPort& viewer, RowRunners& others);

  void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
               const std::vector<std::string>& values) override;
  bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                     const std::vector<std::string>& values) override;

  RegionRows regions;
  UnscannedRows unscanned;

 private:
  RowRunners& others_;
};

}  // namespace vornrun

#pragma once
// The "Unscanned" row, which acquires at a fixed centre energy for a count or a time, and the
// "IOcontrol" row, which hands every option to the instrument's setters.
#include "vornrun/AcquisitionRow.h"

namespace vornrun {

class UnscannedRows {
 public:
  explicit UnscannedRows(RowParts parts);

  using Row = const std::vector<std::string>;
  // Each failing setting shows its message; the row goes on with the next option.
  void ExIOcontrol(dao::Recordset& rs, Row& Sparm, Row& vParm);
  void ExUnscnned(dao::Recordset& rs, Row& Sparm, Row& vParm);

 private:
  RowParts parts_;
};

}  // namespace vornrun

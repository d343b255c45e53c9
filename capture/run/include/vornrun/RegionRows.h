#pragma once
// The rows that acquire one spectrum by sweeping an energy window: "Scanned", "Survey",
// "ResHi" and "HiSen". Each checks its options, sets the spot, makes the new spectrum with its
// header and starts the scanned accumulation that LivePolling then follows.
#include "vornrun/AcquisitionRow.h"

namespace vornrun {

class RegionRows {
 public:
  explicit RegionRows(RowParts parts);

  using Row = const std::vector<std::string>;
  void Exscnned(dao::Recordset& rs, Row& Sparm, Row& vParm);
  void EXSurvey(dao::Recordset& rs, Row& Sparm, Row& vParm);
  void ExHiRes(dao::Recordset& rs, Row& Sparm, Row& vParm);
  void ExHiSen(dao::Recordset& rs, Row& Sparm, Row& vParm);

  // How the four rows differ.
  struct Member;

 private:
  void run(const Member& member, dao::Recordset& rs, Row& Sparm, Row& vParm);

  RowParts parts_;
};

}  // namespace vornrun

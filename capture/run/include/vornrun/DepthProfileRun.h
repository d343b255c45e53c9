#pragma once
// The "Depth Profile" row: its template's regions acquired cycle after cycle, each spectrum with
// one Shirley area and the chart objects that draw it, and an etch between two cycles.
#include <string>
#include <vector>

#include "vorncore/ScriptPort.h"
#include "vornrun/AcquisitionRow.h"

namespace vornrun {

class DepthProfileRun {
 public:
  DepthProfileRun(RowParts parts, vorncore::ScriptPort& script);

  using Row = const std::vector<std::string>;
  // Returns when every cycle ran, a stop was asked for or a value was refused; raises errors
  // of source "Depth Profile Execution".
  void ExDepthProfile(dao::Recordset& rs, Row& Sparm, Row& vParm);

 private:
  struct Profile;
  enum class Region { Acquired, Refused };

  Region acquire(Profile& profile, dao::Recordset& region);
  void attachOverlays(ISpectrumDataset& spectrum);
  void hideAll();
  // The spectra this row made keep only their own series; nothing else on the chart changes.
  void complete(const Profile& profile);

  RowParts parts_;
  vorncore::ScriptPort& script_;
};

}  // namespace vornrun

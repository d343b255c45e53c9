/*
 * Sends each acquisition row to the runner for its function type. The region, unscanned and
 * depth-profile runners are built from the same session, so they act on one run state, and the
 * session must outlive them. Position-table rows are passed to the other runner given at
 * construction.
 */
#include "vornrun/AcquisitionRows.h"

#include "com/ComError.h"
#include "vornrun/RunSession.h"

namespace vornrun {
namespace {

// The RowRun is a fresh object on each call but refers to the session's one context, so a flag set
// through one runner's copy is seen by the others.
RowParts partsOf(RunSession& run, vorncore::ViewerControlPort& viewer) {
  return {run.rowRun(), run.routines(), run.polling(), viewer};
}

}  // namespace

AcquisitionRows::AcquisitionRows(RunSession& run, vorncore::ViewerControlPort& viewer, vorncore::ScriptPort& script,
                                 RowRunners& others)
    : regions(partsOf(run, viewer)),
      unscanned(partsOf(run, viewer)),
      depth(partsOf(run, viewer), script),
      others_(others) {}

void AcquisitionRows::acquire(const std::string& funcType, dao::Recordset& row,
                              const std::vector<std::string>& captions, const std::vector<std::string>& values) {
  using Runner =
      void (*)(AcquisitionRows&, dao::Recordset&, const std::vector<std::string>&, const std::vector<std::string>&);
  // The table is static and shared by all instances, so its functions capture nothing and take the
  // instance as their first argument. Names must match exactly, including case.
  static const std::pair<const char*, Runner> kRunners[] = {
      {"Scanned", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.regions.Exscnned(rs, c, v); }},
      {"Survey", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.regions.EXSurvey(rs, c, v); }},
      {"ResHi", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.regions.ExHiRes(rs, c, v); }},
      {"HiSen", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.regions.ExHiSen(rs, c, v); }},
      {"Unscanned", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.unscanned.ExUnscnned(rs, c, v); }},
      {"IOcontrol", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.unscanned.ExIOcontrol(rs, c, v); }},
      {"Depth Profile", [](AcquisitionRows& r, auto& rs, auto& c, auto& v) { r.depth.ExDepthProfile(rs, c, v); }},
  };
  for (const auto& [type, runner] : kRunners)
    if (funcType == type) return runner(*this, row, captions, values);
  // A type missing from the table is an error, not a row to pass over, so a new row type needs an
  // entry above.
  com::fail("No runner acquires rows of type " + funcType + ".");
}

bool AcquisitionRows::positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                                    const std::vector<std::string>& values) {
  return others_.positionTable(row, captions, values);
}

}  // namespace vornrun

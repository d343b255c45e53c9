/*
 * Runs two kinds of script row: one hands its parameters to the routines, the other starts an
 * unscanned acquisition. ExUnscnned reads the row, makes a new spectrum with its header, starts
 * the controller through the polling, and then copies the controller's settings to the viewer. It
 * does not wait for the accumulation to finish; TotalDwell is the end condition it leaves for the
 * polling.
 */
#include "vornrun/UnscannedRows.h"

#include "com/ComError.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"

namespace vornrun {
namespace {

constexpr const char* kSource = "Unscanned Function";
constexpr const char* kList = "Scans/time,CBE,Window width,Res#,Spot Size";
// The controller reads without end for a read count of 0; the polling ends the accumulation.
constexpr long kNoReadTarget = 0;

}  // namespace

UnscannedRows::UnscannedRows(RowParts parts) : parts_(parts) {}

void UnscannedRows::ExIOcontrol(dao::Recordset& rs, Row& Sparm, Row& vParm) {
  const AcquisitionRow row(rs, Sparm, vParm);
  const long line = vb::IsNumeric(row.line()) ? vb::CLng(vb::CDbl(row.line())) : 0;
  // Entry 0 is passed over. vParm is read at the same index, so it must be at least as long as
  // Sparm.
  for (std::size_t i = 1; i < Sparm.size(); ++i) {
    if (Sparm[i].empty()) continue;
    // Caught per parameter, so one that fails is reported and the rest are still carried out.
    try {
      parts_.routines.DoFunc(line, Sparm[i], vParm[i], Sparm, vParm);
    } catch (const std::exception& error) {
      ui::msgBox("Error in ExIOcontrol: " + std::to_string(errorNumber(error)) + "; " + errorText(error));
    }
  }
}

void UnscannedRows::ExUnscnned(dao::Recordset& rs, Row& Sparm, Row& vParm) {
  const auto& state = parts_.run.state();
  const auto fields = parts_.run.line();
  auto& in = parts_.run.instrument();
  auto& viewer = parts_.viewer;
  const AcquisitionRow row(rs, Sparm, vParm);
  const std::string& line = row.line();

  // Cleared first, so a skipped row leaves 0 behind and not the count of the row before.
  fields.nscans = 0;
  const auto scans = row.scansTime(kSource);
  if (scans.skip) return;
  fields.nscans = scans.nscans;
  // Fetched only while no detector is held, and after the accumulation has been aborted.
  if (!in.detector) {
    auto& controller = in.controller();
    COM_CHECK(controller.AbortAccumulation());
    COM_CHECK(controller.GetDetector(in.detector.out()));
  }
  const double cbe =
      row.number({"cbe", kSource, "Can not find the CBE parameter on line " + line + ".  Run aborted.", kSource,
                  "The CBE parm on line " + line + " must be between 0 and 1000 ev.  Run Aborted"},
                 0, 1000);
  const long res = row.resolution(kSource, kSource);
  const auto config = AcquisitionConfig::read();
  row.applyOptions(parts_.routines, kList);

  AcquisitionRow::newSpectrum(viewer);
  row.writeHeader(parts_, config, "Unscanned", res);
  // Each step wrapped like this has a wrapper of its own, so a failure in one does not skip the
  // others.
  ignoringFailure([&] { viewer.CenterBE(com::Variant(cbe)); });
  // The end condition is in place before the timer that reads it runs.
  fields.TotalDwell = scans.seconds;
  double width = 0, low = 0;
  short points = 0;
  // points stays 0 if this call throws, which makes DetWidth 0 below.
  ignoringFailure([&] {
    points = parts_.polling.RunNonScanned(config.dither, config.hlin, config.sig, cbe, kNoReadTarget, res, width, low);
  });
  ignoringFailure([&] { parts_.run.window().notices().showWaiting(); });
  auto& controller = in.controller();
  ignoringFailure([&] { viewer.isScanning(true); });
  ignoringFailure([&] { viewer.EvStep(com::Variant(width)); });
  ignoringFailure([&] { viewer.LowBE(com::Variant(low)); });
  ignoringFailure([&] { viewer.DetWidth(com::Variant(width * points)); });
  ignoringFailure(
      [&] { viewer.DwellMs(com::Variant(controllerValue(controller, &ISpectrometerController::get_DetectorDwell))); });
  ignoringFailure([&] { viewer.isScanned(false); });
  ignoringFailure([&] {
    viewer.WindowWidth(com::Variant(controllerValue(controller, &ISpectrometerController::get_WindowWidth)));
  });
  ignoringFailure([&] {
    viewer.SpotSize(com::Variant(controllerValue(controller, &ISpectrometerController::get_XRaySpotSetting)));
  });
  AcquisitionRow::attachLiveBuffer(parts_);
  fields.ElapseTime = vb::Now();
  // A counted row reads for nscans seconds of dwell.
  fields.TimeEnd = state.ElapseTime + (state.nscans > 0 ? state.nscans : scans.seconds) / 86400.0;
}

}  // namespace vornrun

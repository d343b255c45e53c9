/*
 * Turns one script row into a running scanned acquisition. The four public calls differ only in
 * the Member record they give to run(). That method first checks the row's parameters, raising on
 * a bad one before a new spectrum is made, then fills in the viewer, starts the scan through the
 * polling object and copies the controller's settings back. It returns without waiting for the
 * scan to end, leaving the polling timer switched on.
 */
#include "vornrun/RegionRows.h"

#include <cmath>

#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Err.h"

namespace vornrun {

// What sets one scanned method apart from the others. run() branches on these values, except for
// the survey's own steps, which go by the address of the record.
struct RegionRows::Member {
  const char* method;
  const char* listText;
  const char* energyCaption;
  // "lBE" or "CBE", as the range message names it.
  const char* energyName;
  // The allowed energies in eV, which are also printed in the range message.
  double lowest, highest;
  // The window width has no upper end.
  bool openWidth;
  // The energy is the window's centre.
  bool centred;
  // The detector's upper channel: 64, or 63.
  int upperChannel;
  // Whether RunScanned receives the row's scan count; without it the call gets -1.
  bool countHandedOn;
  // Whether a running accumulation is aborted before the detector is fetched. This matters only
  // while no detector is held.
  bool abortBeforeDetector;
};

namespace {

constexpr RegionRows::Member kScanned{
    "Scanned", "Scans/time,Window width,Res#,LBE,Ev/Step,Spot Size", "lbe", "lBE", 0, 1000, false, false, 64, true,
    true};
constexpr RegionRows::Member kSurvey{
    "Survey", "Scans/time,Window Width,Res#,LBE,Ev/Step,Spot Size", "lbe", "lBE", -50, 1200, true, false, 64, false,
    true};
constexpr RegionRows::Member kHiRes{
    "HiRes", "Scans/time,Window width,Res#,CBE,Ev/Step,Spot Size", "Cbe", "CBE", 0, 1500, false, true, 63, false, true};
constexpr RegionRows::Member kHiSen{
    "HiSen", "Scans/time,Window width,Res#,LBE,Ev/Step,Spot Size", "lbe", "lBE", 0, 1000, false, false, 63, false,
    false};

constexpr const char* kSource = "scanned Function";
constexpr const char* kCapitalSource = "Scanned Function";

std::string numberText(double value) { return vb::CStr(value); }

}  // namespace

RegionRows::RegionRows(RowParts parts) : parts_(parts) {}

void RegionRows::Exscnned(dao::Recordset& rs, Row& Sparm, Row& vParm) { run(kScanned, rs, Sparm, vParm); }
void RegionRows::EXSurvey(dao::Recordset& rs, Row& Sparm, Row& vParm) { run(kSurvey, rs, Sparm, vParm); }
void RegionRows::ExHiRes(dao::Recordset& rs, Row& Sparm, Row& vParm) { run(kHiRes, rs, Sparm, vParm); }
void RegionRows::ExHiSen(dao::Recordset& rs, Row& Sparm, Row& vParm) { run(kHiSen, rs, Sparm, vParm); }

void RegionRows::run(const Member& member, dao::Recordset& rs, Row& Sparm, Row& vParm) {
  const auto& state = parts_.run.state();
  // Values set through fields are read back through state further down, as with nscans and
  // ElapseTime.
  const auto fields = parts_.run.line();
  auto& in = parts_.run.instrument();
  auto& viewer = parts_.viewer;
  // Compares addresses, so a copy of kSurvey would not be taken for the survey.
  const bool survey = &member == &kSurvey;
  const AcquisitionRow row(rs, Sparm, vParm);
  const std::string& line = row.line();

  // Phase 1: the checks, in order; the first failing one raises.
  fields.nscans = 0;
  if (survey) fields.nscansFncTis = false;
  const auto scans = row.scansTime(kSource);
  // A skipped row leaves here with its scan count at 0 and no spectrum made.
  if (scans.skip) return;
  fields.nscans = scans.nscans;
  if (!in.detector) {
    auto& controller = in.controller();
    if (member.abortBeforeDetector) COM_CHECK(controller.AbortAccumulation());
    COM_CHECK(controller.GetDetector(in.detector.out()));
  }
  const std::string energyRange = "The " + std::string(member.energyName) + " parm on line " + line +
                                  " must be between " + numberText(member.lowest) + " and " +
                                  numberText(member.highest) + " ev.  Run Aborted";
  const std::string energyMissing = std::string("Can not find the ") + (member.centred ? "CBE" : "LBE") +
                                    " parameter on line " + line + ".  Run aborted.";
  const double energy =
      row.number({member.energyCaption, kSource, energyMissing, kSource, energyRange}, member.lowest, member.highest);
  const std::string widthRange =
      member.openWidth
          ? "The Window Width parameter on line " + line + " must be between greater than 0 ev.  Run Aborted"
          : "The Window Width parameter on line " + line + " must be between 0 and 1000 ev.  Run Aborted";
  const double ww = row.number(
      {"Window Width", kSource, "Can not find the Window Width parameter on line " + line + ".  Run aborted.",
       kCapitalSource, widthRange},
      0, member.openWidth ? HUGE_VAL : 1000);
  const std::string stepRange =
      "The Ev/Step parameter on line " + line + " must be > 0 and < = Window width.  Run Aborted";
  // The step's upper limit is the window width, so the width has to be read first. The lower end
  // is left open here and closed by the next check, because zero itself must be refused.
  const double evs =
      row.number({"Ev/Step", kCapitalSource, "Can not find the Ev/Step parameter on line " + line + ".  Run aborted.",
                  kCapitalSource, stepRange},
                 -HUGE_VAL, ww);
  if (evs <= 0) vb::Err().Raise(10008, kCapitalSource, stepRange);
  const long res = row.resolution(kSource, kSource);
  const auto config = AcquisitionConfig::read();
  row.applyOptions(parts_.routines, member.listText);

  // Phase 2: a failing step is skipped, unless no spectrum was made to hold the counts.
  const double low = member.centred ? energy - ww / 2 : energy;
  // With energy 285 and width 20, a centred row scans from 275 around 285; for the others 285 is
  // the low end and the centre is 295.
  const double centre = member.centred ? energy : energy + ww / 2;
  AcquisitionRow::newSpectrum(viewer);
  row.writeHeader(parts_, config, member.method, res);
  if (!survey) ignoringFailure([&] { viewer.LowBE(com::Variant(low)); });
  ignoringFailure([&] { viewer.CenterBE(com::Variant(centre)); });
  if (member.centred) ignoringFailure([&] { viewer.saveCDocInPlace(false); });
  double detectorWidth = 0;
  // Energy span between the lowest and the upper detector channel at this centre. If a read fails,
  // the width stays 0 and the scan count below is worked out from the window alone.
  ignoringFailure([&] {
    double lowChannel = 0, highChannel = 0;
    COM_CHECK(in.detector->GetChannelEnergy(-64, centre, static_cast<int>(res - 1), &lowChannel));
    COM_CHECK(in.detector->GetChannelEnergy(member.upperChannel, centre, static_cast<int>(res - 1), &highChannel));
    detectorWidth = highChannel - lowChannel;
    viewer.DetWidth(com::Variant(detectorWidth));
  });
  // A count of 0 means the row gave a time, so the count is worked out from it. 60 seconds, a step
  // of 0.1, a window of 20, a detector width of 10 and a dwell of 50 give 60 × 0.1 × 1000 / 30 /
  // 50 = 4 scans. If the dwell can't be read, the count stays 0.
  if (state.nscans == 0)
    ignoringFailure([&] {
      LONG dwell = 0;
      COM_CHECK(in.detector->get_DwellTime(&dwell));
      fields.nscans = vb::CLng(scans.seconds * evs * 1000 / (ww + detectorWidth) / dwell);
      if (survey && scans.seconds > 0) fields.nscansFncTis = true;
    });
  auto& controller = in.controller();
  // The survey reads the spot size before the start, the other methods after it.
  if (survey)
    ignoringFailure([&] {
      viewer.SpotSize(com::Variant(controllerValue(controller, &ISpectrometerController::get_XRaySpotSetting)));
    });
  // Only kScanned hands its count on, and a count of 0 goes as -1 there too.
  const long count = member.countHandedOn && state.nscans > 0 ? state.nscans : -1;
  // A centred row starts from the low energy the viewer reports, not from the one computed above.
  const double startLow = member.centred ? viewer.LowBE().toDouble() : low;
  ignoringFailure(
      [&] { parts_.polling.RunScanned(config.dither, config.hlin, config.sig, startLow, ww, count, res, evs); });
  ignoringFailure([&] { parts_.run.window().notices().showWaiting(); });
  if (!member.centred) ignoringFailure([&] { viewer.isScanning(true); });
  // Asked for again after the start: the settings copied to the viewer from here on are what the
  // controller reports, which need not equal the row's.
  auto& started = in.controller();
  ignoringFailure(
      [&] { viewer.DwellMs(com::Variant(controllerValue(started, &ISpectrometerController::get_DetectorDwell))); });
  ignoringFailure([&] { viewer.isScanned(true); });
  ignoringFailure(
      [&] { viewer.WindowWidth(com::Variant(controllerValue(started, &ISpectrometerController::get_WindowWidth))); });
  if (!survey)
    ignoringFailure([&] {
      viewer.SpotSize(com::Variant(controllerValue(started, &ISpectrometerController::get_XRaySpotSetting)));
    });
  if (survey || member.centred)
    ignoringFailure(
        [&] { viewer.EvStep(com::Variant(controllerValue(started, &ISpectrometerController::get_Stepsize))); });
  if (member.centred) ignoringFailure([&] { viewer.isTemp(false); });
  AcquisitionRow::attachLiveBuffer(parts_);
  parts_.run.acquisitionStarted();
  fields.ElapseTime = vb::Now();
  // A counted row ends after the controller's points × dwell × scans.
  double seconds = scans.seconds;
  if (state.nscans > 0)
    ignoringFailure([&] {
      // Uses the size of the live buffer, so it must come after attachLiveBuffer. 300 points at a
      // dwell of 50 over 4 scans last 300 × 50 / 1000 × 4 = 60 seconds. If the dwell can't be
      // read, the row's own seconds stand.
      seconds = static_cast<double>(state.LiveBuffer.size()) *
                controllerValue(started, &ISpectrometerController::get_DetectorDwell) / 1000.0 * state.nscans;
    });
  // Dates count in days, hence the division by the 86400 seconds of a day.
  fields.TimeEnd = state.ElapseTime + seconds / 86400;
  auto& timer = parts_.polling.ScannedTimer;
  // Switched on last, so a tick finds the live buffer and the end time already set.
  timer.setInterval(200);
  timer.setEnabled(true);
}

}  // namespace vornrun

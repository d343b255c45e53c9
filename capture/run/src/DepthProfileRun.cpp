/*
 * Measures a depth profile: in each cycle it takes a spectrum of each region that the row's
 * profile lists, and it etches the sample between the cycles. ExDepthProfile checks the row,
 * resets the region records and drives the cycles; acquire makes one spectrum and waits for its
 * end; complete tidies the chart and saves. Progress is kept in the region records, in the Profile
 * handed between the methods and in the run's state, whose stop and pause flags are tested between
 * steps. Most steps run under ignoringFailure, so one failing call does not end the profile.
 */
#include "vornrun/DepthProfileRun.h"

#include "FieldText.h"
#include "com/ComError.h"
#include "com/Dispatch.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Colours.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Err.h"
#include "vb/Errors.h"
#include "vorncore/RowOptions.h"
#include "vornrun/ProfileOverlays.h"
#include "vornrun/RowWords.h"
#include "vornrun/TimeConversion.h"

namespace vornrun {
namespace {

constexpr const char* kSource = "Depth Profile Execution";
constexpr const char* kMethod = "Depth Profile";
// The options handed to the instrument's setters; the etch runs between the cycles.
constexpr const char* kOptions = "Spot Size,Res#,Flood Gun,Cycles,Rotate";
// The regions of one profile, each in a standard colour of its own.
constexpr long kMostRegions = 16;
constexpr LONG kUnfittedSensitivity = 999;

com::Variant valueOf(dao::Recordset& rs, const std::string& field) { return rs[field].Value(); }

// Null and Empty count as 0. A missing res therefore fails the range check in acquire, while a
// missing ww or ev/step goes on as 0.
double number(dao::Recordset& rs, const std::string& field) {
  const auto value = valueOf(rs, field);
  return value.isNull() || value.isEmpty() ? 0 : value.toDouble();
}

// ScanType may be a Boolean or text. Null, Empty and any text but "scanned", in whatever case,
// make the region non-scanned.
bool isScannedRegion(dao::Recordset& region) {
  const auto value = valueOf(region, "ScanType");
  if (value.type() == VT_BOOL) return value.toBool();
  return !value.isNull() && !value.isEmpty() && ui::equalNoCase(value.toString(), "scanned");
}

// DAO accepts a new value only between Edit and Update, and drops it if the recordset moves before
// Update. The record to change must be the current one.
void setField(dao::Recordset& rs, const std::string& field, const com::Variant& value) {
  rs.Edit();
  rs[field].Value(value);
  rs.Update();
}

// The type is tested first because pdispVal has a meaning only in a variant tagged VT_DISPATCH. A
// variant without an object gives null.
template <class I>
com::ComPtr<I> objectOf(const com::Variant& value) {
  if (value.type() != VT_DISPATCH || !value.pdispVal) return nullptr;
  return com::ComPtr<IDispatch>(value.pdispVal).query<I>();
}

// The result can be null for a spectrum with no chart object attached, so callers test it.
com::ComPtr<IDispatch> chartObjectOf(ISpectrumDataset& spectrum) {
  com::ComPtr<IDispatch> binding;
  COM_CHECK(spectrum.get_ObjectRef(binding.out()));
  return binding;
}

// Items are numbered from 1 and the count is read once, so the callback must not add or remove
// datasets. A callback that fails does not keep the later datasets from their turn; a failing
// get_Item does end the walk.
template <class Each>
void forEachDataset(IEDoc* doc, Each&& each) {
  if (!doc) return;
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  LONG count = 0;
  COM_CHECK(datasets->get_Count(&count));
  for (LONG d = 1; d <= count; ++d) {
    com::ComPtr<ISpectrumDataset> dataset;
    COM_CHECK(datasets->get_Item(com::Variant(d), dataset.out()));
    if (dataset) ignoringFailure([&] { each(*dataset); });
  }
}

// A failing Add is taken to mean that the property is there already, so its value is overwritten
// instead. Only a failure of that second call is reported.
void markDirty(ISpectrumDataset& spectrum) {
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(spectrum.get_Properties(properties.out()));
  if (FAILED(properties->Add(com::Bstr("isDirty"), com::Variant(true))))
    COM_CHECK(properties->put_Item(com::Variant("isDirty"), com::Variant(true)));
}

}  // namespace

// Keeps only a reference to the row, which must outlive it. ExDepthProfile declares the row first,
// so the row is destroyed last.
struct DepthProfileRun::Profile {
  explicit Profile(const AcquisitionRow& row) : row(row), line(row.line()) {}

  const AcquisitionRow& row;
  std::string line;
  // Also picks the column from which the number of cycles is read again: index 3 reads OV3.
  short cyclesAt = 0;
  short cycles = 0;
  short cycle = 0;
  // Length of one etch as a fraction of a day: 90 seconds are 90 / 86400, about 0.00104.
  DATE period = 0;
  bool rotate = false;
  AcquisitionConfig config;
  std::vector<com::ComPtr<ISpectrumDataset>> made;
};

DepthProfileRun::DepthProfileRun(RowParts parts, vorncore::ScriptPort& script) : parts_(parts), script_(script) {}

// Preparation may end the row before anything is measured, by raising an error or by showing a
// message. After it, the cycles run until their number is reached, a stop is requested or a region
// is refused.
void DepthProfileRun::ExDepthProfile(dao::Recordset& rs, Row& Sparm, Row& vParm) {
  const auto& state = parts_.run.state();
  const auto fields = parts_.run.line();
  auto& in = parts_.run.instrument();
  auto& viewer = parts_.viewer;
  const AcquisitionRow row(rs, Sparm, vParm);
  Profile profile(row);
  // Whatever way the row ends, the viewer is no longer scanning.
  struct ScanningCleared {
    vorncore::ViewerControlPort& viewer;
    // An exception leaving a destructor ends the program, so a failure here is swallowed.
    ~ScanningCleared() {
      ignoringFailure([&] { viewer.isScanning(false); });
    }
  } cleared{viewer};

  // Preparation: the first value that cannot be used ends the row.
  fields.nscans = 0;
  // Index 0 stands for a parameter that was not found, here and for Etch and Rotate below.
  profile.cyclesAt = vorncore::GetParmIndex(Sparm, "Cycles");
  if (profile.cyclesAt == 0)
    vb::Err().Raise(10009, kSource, "Can not find the Cycles parameter on line " + profile.line + ".  Run aborted.");
  profile.cycles = cyclesOf(vParm[profile.cyclesAt], 0);
  const short etchAt = vorncore::GetParmIndex(Sparm, "Etch");
  if (etchAt == 0)
    vb::Err().Raise(10009, kSource, "Can not find the Etch parameter on line " + profile.line + ".  Run aborted.");
  bool failed = false;
  std::string message;
  const double etchSeconds = Time_Sec_Convert(vParm[etchAt], failed, message);
  if (failed) {
    ui::msgBox(message);
    return;
  }
  profile.period = SecondsToTime(etchSeconds);
  // Zero means that no adjustment is waiting. A value above zero replaces the period before the
  // next etch.
  fields.AdjEtchSec = 0;
  const short rotateAt = vorncore::GetParmIndex(Sparm, "Rotate");
  // A row without a Rotate parameter, or with a word other than ON or YES, is etched without
  // rotation.
  profile.rotate = rotateAt > 0 && (ui::equalNoCase(vParm[rotateAt], "ON") || ui::equalNoCase(vParm[rotateAt], "YES"));
  if (!in.spectrometer) parts_.routines.InitSpectrometer();
  COM_CHECK(in.controller().AbortAccumulation());
  // InitSpectrometer shows its errors instead of throwing them, so the detector can still be null
  // at this point. A failure of this second attempt does end the row.
  if (!in.detector) {
    COM_CHECK(in.controller().AbortAccumulation());
    COM_CHECK(in.controller().GetDetector(in.detector.out()));
  }
  profile.config = AcquisitionConfig::read();
  row.applyOptions(parts_.routines, kOptions);

  const auto db = script_.remoteDb();
  if (!db) vb::Err().Raise(vb::kObjectNotSet, kSource, "No project database is open.  Run aborted.");
  auto query = db->QueryDefs("qryGetDepthPFList");
  query->Parameters("pparm")->Value(com::Variant(fieldText(rs, "funcName")));
  // The records are edited below and queried again after each cycle, so an updatable recordset is
  // needed; a snapshot would refuse Edit.
  auto regions = query->OpenRecordset(dao::dbOpenDynaset);
  long count = 0;
  // The records are counted by walking them, because a dynaset's RecordCount covers only those
  // visited so far. The walk ends at Eof, hence the MoveFirst below.
  for (; !regions->Eof(); regions->MoveNext()) ++count;
  if (count > kMostRegions)
    vb::Err().Raise(vb::kInvalidCall, kSource,
                    "The depth profile " + fieldText(rs, "funcName") + " on line " + profile.line + " has " +
                        std::to_string(count) + " regions; at most 16 can be acquired.  Run aborted.");
  viewer.ShowChart(0);
  // DAO raises an error for MoveFirst on an empty recordset. With no regions the loop below finds
  // Eof at once.
  if (count > 0) regions->MoveFirst();
  // The limit checked above keeps k within 0 to 15, the colours QBColor knows.
  for (int k = 0; !regions->Eof(); ++k, regions->MoveNext()) {
    // The group number is drawn once per region, so its spectra of all cycles share it. Cycle and
    // etchtime must start at 0 because the cycles add to them.
    regions->Edit();
    (*regions)["GrpID"].Value(com::Variant(viewer.GetNextGrpNum(1)));
    (*regions)["Cycle"].Value(com::Variant(0L));
    (*regions)["etchtime"].Value(com::Variant::fromDate(0));
    (*regions)["Color"].Value(com::Variant(static_cast<long>(vb::QBColor(k))));
    regions->Update();
  }

  // The cycles: a failing step is skipped, unless a region's values cannot be used.
  while (count > 0 && profile.cycle < profile.cycles) {
    ++profile.cycle;
    regions->MoveFirst();
    while (!regions->Eof()) {
      // A refusal ends the whole row at once, without complete and so without its save.
      if (acquire(profile, *regions) == Region::Refused) return;
      regions->MoveNext();
      if (state.StopRunRequested) break;
    }
    ignoringFailure([&] { viewer.ShowChart(1); });
    ignoringFailure([&] {
      // Changes made to the regions or the row during the cycle take effect from here. If the
      // query or the reread fails, the number of cycles stays as it was.
      regions->Requery();
      reread(rs);
      profile.cycles = cyclesOf(fieldText(rs, "OV" + std::to_string(profile.cyclesAt)), profile.cycles);
    });
    // The etch lies between two cycles, so none follows the last: 3 cycles are etched after the
    // first and the second.
    if (profile.cycle < profile.cycles) {
      if (state.AdjEtchSec > 0) {
        // The adjusted time stays in period and so holds for the later etches too. Clearing the
        // field leaves it free for another adjustment.
        profile.period = SecondsToTime(state.AdjEtchSec);
        fields.AdjEtchSec = 0;
      }
      ignoringFailure(
          [&] { parts_.routines.doEtch(com::Variant::fromDate(profile.period), profile.rotate, profile.cycle); });
    }
    ignoringFailure([&] {
      regions->MoveFirst();
      // The total is read from the first region and written to all of them, which keeps them
      // equal. With etches of 30 seconds, the spectra of cycles 1, 2 and 3 carry 0, 30 and 60
      // seconds.
      const auto etched = com::Variant::fromDate(valueOf(*regions, "etchtime").toDate() + profile.period);
      for (; !regions->Eof(); regions->MoveNext()) setField(*regions, "etchtime", etched);
    });
    ignoringFailure([&] { viewer.ShowChart(0); });
    // The stop flag is part of the condition so that a stop also ends a pause.
    parts_.run.waitWhile([&] { return state.RunPaused && !state.StopRunRequested; });
    hideAll();
    if (state.StopRunRequested) {
      // What was acquired is kept, with its areas and etch times.
      ignoringFailure([&] { viewer.updateSpecList(); });
      ignoringFailure([&] { viewer.saveCDocInPlace(); });
      return;
    }
  }
  complete(profile);
}

// Works on the current record of region and returns when the measurement has ended or a stop was
// requested. Refused comes from the scans/time text alone; a bad resolution number raises an error
// instead.
DepthProfileRun::Region DepthProfileRun::acquire(Profile& profile, dao::Recordset& region) {
  const auto& state = parts_.run.state();
  const auto fields = parts_.run.line();
  auto& in = parts_.run.instrument();
  auto& viewer = parts_.viewer;

  // The region's values are checked before its spectrum is made, so a refusal leaves none.
  const long res = vb::CLng(number(region, "res"));
  if (res < 1 || res > 5) vb::Err().Raise(10005, kSource, "The resolution number is invalid");
  fields.nscans = 0;
  const auto scans = AcquisitionRow::scansTimeOf(fieldText(region, "scans/time"), profile.line, kSource);
  if (scans.skip) return Region::Refused;
  // A count of 0 means that the region's length is given in seconds; the branches below then work
  // out a count from them.
  fields.nscans = scans.nscans;
  const long seconds = scans.seconds;
  const bool scanned = isScannedRegion(region);
  const double cbe = number(region, "cbe");

  ignoringFailure([&] { viewer.ShowChart(0); });
  AcquisitionRow::newSpectrum(viewer);
  const auto spectrum = viewer.currentSpectrum();
  // Noted before the measurement, so that complete also reaches a spectrum whose later steps
  // failed.
  profile.made.push_back(spectrum);
  profile.row.writeHeader(parts_, profile.config, kMethod, res);
  // Each value is set in a step of its own: one that fails stays unset and the measurement goes
  // on.
  const auto put = [](auto&& step) { ignoringFailure(step); };
  put([&] { viewer.GroupID(valueOf(region, "GrpID")); });
  put([&] {
    // The record holds the last cycle done, so the first one reads 0 and stores 1. The record is
    // left alone if the viewer fails to take the number.
    const long cycle = vb::CLng(number(region, "Cycle")) + 1;
    viewer.cycle(com::Variant(cycle));
    setField(region, "Cycle", com::Variant(cycle));
  });
  put([&] { viewer.Color(valueOf(region, "Color")); });
  put([&] { viewer.EtchTime(valueOf(region, "etchtime")); });
  put([&] { viewer.RegName(com::Variant(fieldText(region, "RegionName"))); });
  put([&] { viewer.Spectrum(com::Variant(fieldText(region, "RegionName"))); });
  put([&] { viewer.CenterBE(com::Variant(cbe)); });
  if (!in.detector)
    put([&] {
      COM_CHECK(in.controller().AbortAccumulation());
      COM_CHECK(in.controller().GetDetector(in.detector.out()));
    });
  double detectorWidth = 0;
  put([&] {
    double low = 0, high = 0;
    // The width is the energy at channel 64 less that at channel -64, both around cbe: 290 and 280
    // give 10. The detector counts resolutions from 0, hence res - 1. If either call fails, the
    // width stays 0.
    COM_CHECK(in.detector->GetChannelEnergy(-64, cbe, static_cast<int>(res - 1), &low));
    COM_CHECK(in.detector->GetChannelEnergy(64, cbe, static_cast<int>(res - 1), &high));
    detectorWidth = high - low;
  });
  put([&] { viewer.DetWidth(com::Variant(detectorWidth)); });
  const double ww = scanned ? number(region, "ww") : 0;
  const double evs = scanned ? number(region, "ev/step") : 0;
  // The low end lies half a window below the centre. With cbe 285, a scanned region with ww 20
  // starts at 275, and a non-scanned one on a detector 10 wide starts at 280.
  put([&] { viewer.LowBE(com::Variant(scanned ? cbe - ww / 2 : cbe - detectorWidth / 2)); });
  put([&] { viewer.isScanned(scanned); });

  if (scanned) {
    if (state.nscans == 0)
      put([&] {
        LONG dwell = 0;
        COM_CHECK(in.detector->get_DwellTime(&dwell));
        // One scan takes (ww + detectorWidth) / evs steps of dwell milliseconds. With ww 10, width
        // 10, evs 0.1 and dwell 100 that is 200 steps or 20 seconds, so 60 seconds give 3 scans.
        // If the dwell time cannot be read, the count stays 0 and an end time is set below.
        fields.nscans = vb::CLng(seconds * evs * 1000 / (ww + detectorWidth) / dwell);
      });
    put([&] {
      parts_.polling.RunScanned(profile.config.dither, profile.config.hlin, profile.config.sig,
                                viewer.LowBE().toDouble(), ww, -1, res, evs);
    });
    parts_.run.acquisitionStarted();
    fields.ElapseTime = vb::Now();
    // Times are in days, so the seconds are divided by 86400: 43200 seconds add 0.5.
    if (state.nscans <= 0) fields.TimeEnd = state.ElapseTime + seconds / 86400.0;
    parts_.polling.ScannedTimer.setInterval(200);
    parts_.polling.ScannedTimer.setEnabled(true);
  } else {
    // A non-scanned region gets one scan for each second: 60 seconds give a count of 60, and
    // TimeEnd below is then 0.
    if (state.nscans == 0) fields.nscans = seconds;
    double width = 0, low = 0;
    fields.TotalDwell = seconds;
    put([&] {
      parts_.polling.RunNonScanned(profile.config.dither, profile.config.hlin, profile.config.sig, cbe, 0, res, width,
                                   low);
    });
    fields.ElapseTime = vb::Now();
    fields.TimeEnd = state.nscans > 0 ? 0 : state.ElapseTime + seconds / 86400.0;
  }
  put([&] { parts_.run.window().notices().showWaiting(); });
  put([&] { viewer.isScanning(true); });
  auto& controller = in.controller();
  // These values are read back from the controller after the start, so the spectrum records what
  // the instrument reports.
  put([&] { viewer.EvStep(com::Variant(controllerValue(controller, &ISpectrometerController::get_Stepsize))); });
  put([&] { viewer.DwellMs(com::Variant(controllerValue(controller, &ISpectrometerController::get_DetectorDwell))); });
  put([&] { viewer.isTemp(false); });
  put([&] {
    viewer.SpotSize(com::Variant(controllerValue(controller, &ISpectrometerController::get_XRaySpotSetting)));
  });
  AcquisitionRow::attachLiveBuffer(parts_);
  put([&] {
    viewer.WindowWidth(com::Variant(controllerValue(controller, &ISpectrometerController::get_WindowWidth)));
  });

  // Nothing in this method clears AcquisitionActive; that has to happen elsewhere during the wait.
  // If no acquisition became active, the wait ends at once.
  parts_.run.waitWhile([&] { return state.AcquisitionActive && !state.StopRunRequested; });

  if (spectrum) {
    put([&] { attachOverlays(*spectrum); });
    hideAll();
    put([&] { markDirty(*spectrum); });
  }
  return Region::Acquired;
}

// Adds a peak that begins and ends at the last point, index 200 of 201 points, and is not
// included. The peak and its group each get a chart object. A failing call leaves the rest undone,
// and acquire carries on.
void DepthProfileRun::attachOverlays(ISpectrumDataset& spectrum) {
  auto& viewer = parts_.viewer;
  LONG n = 0;
  COM_CHECK(spectrum.get_Npts(&n));
  com::ComPtr<IPeak> peak;
  COM_CHECK(spectrum.AddAreaPeak(n - 1, n - 1, 0, 2, BckShirley, VARIANT_FALSE, peak.out()));
  COM_CHECK(peak->put_IsIncluded(VARIANT_FALSE));
  COM_CHECK(peak->put_SensitivityFactor(kUnfittedSensitivity));
  const com::Variant chart = viewer.miGSControl();
  const auto control = viewer.control().query<_ViewCtl>();

  // The object's references are all set before it is attached, so whoever reads ObjectRef finds it
  // filled in.
  auto envelope = com::make<PeakObj>();
  COM_CHECK(envelope->putref_pk(peak.get()));
  COM_CHECK(envelope->putref_Spec(&spectrum));
  COM_CHECK(envelope->put_GSControl(chart));
  COM_CHECK(envelope->putref_cdoc(control.get()));
  COM_CHECK(envelope->putref_gsc(control.get()));
  COM_CHECK(peak->put_ObjectRef(static_cast<_peakobj*>(envelope.get())));

  com::ComPtr<ICompositionGroup> group;
  // The group exists as the peak's parent, so the background can be attached only after the peak
  // was added.
  COM_CHECK(peak->get_Parent(group.out()));
  auto background = com::make<BackGround>();
  COM_CHECK(background->putref_BackGrnd(group.get()));
  COM_CHECK(background->put_GSControl(chart));
  COM_CHECK(background->putref_gsc(control.get()));
  COM_CHECK(group->put_ObjectRef(static_cast<_BackGround*>(background.get())));
}

// Hides through the chart objects, by property name; datasets without one are passed over. The
// outer trap covers a failure to reach the document or its datasets.
void DepthProfileRun::hideAll() {
  ignoringFailure([&] {
    forEachDataset(parts_.viewer.cdoc().get(), [](ISpectrumDataset& dataset) {
      if (auto binding = chartObjectOf(dataset)) com::putProperty(binding.get(), "visible", com::Variant(false));
    });
  });
}

// Runs only when the cycles were not cut short by a stop or a refusal. The save comes last so that
// it follows the changes to visibility.
void DepthProfileRun::complete(const Profile& profile) {
  auto& viewer = parts_.viewer;
  ignoringFailure([&] {
    forEachDataset(viewer.cdoc().get(),
                   [](ISpectrumDataset& dataset) { COM_CHECK(dataset.put_Visible(VARIANT_FALSE)); });
  });
  const auto chart = objectOf<IDispatch>(viewer.miGSControl());
  for (const auto& spectrum : profile.made)
    ignoringFailure([&] {
      // A return here leaves only the lambda, so the loop goes on with the next spectrum.
      const auto binding = chartObjectOf(*spectrum);
      // A chart object without a series answers an index that is not the spectrum's.
      if (!binding || !objectOf<IDispatch>(com::getProperty(binding.get(), "lseries"))) return;
      // The value of grapharray is the spectrum's index in the chart's Series.
      const auto series = com::getProperty(chart.get(), "Series", {com::getProperty(binding.get(), "grapharray")});
      com::putProperty(series.pdispVal, "Active", com::Variant(false));
    });
  ignoringFailure([&] { viewer.updateSpecList(); });
  ignoringFailure([&] { viewer.saveCDocInPlace(); });
}

}  // namespace vornrun

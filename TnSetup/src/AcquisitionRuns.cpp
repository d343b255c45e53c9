// Accumulation runs of the control panel: the request written into the panel, the start
// from the panel's values, the handlers of a running accumulation and its stop.
#include <algorithm>
#include <cmath>

#include "ControlForm.h"
#include "ControlPanel.h"
#include "SetupMessages.h"
#include "chart/ChartWidget.h"
#include "kernel/Clock.h"
#include "sheet/qt/SheetView.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace setup {
namespace {

// The objects that a run hides, in this order.
constexpr int kHiddenWhileRunning[] = {LB_Res, LB_Res2, LB_Aperture, LB_Xray, CB_XrayOperate, BT_ReadOnce, CB_Collect};

// A cell's number truncated toward zero, within 32 bits.
LONG truncated(double value) {
  // NaN and infinity become 0. Other values are clamped before the cast, since converting a double
  // beyond the range of LONG is undefined: -2.7 gives -2 and 1e10 gives 2147483647.
  if (!std::isfinite(value)) return 0;
  return static_cast<LONG>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

void TSpControllerForm::ResetScanRecord() {
  ScanRecord.sfaData.reset();
  ScanRecord.sfaAdviseBuffer.reset();
  ScanRecord.complete = false;
}

// Takes over the parameters and allocates one 32-bit element per point in both arrays. A point
// count below 1 leaves the record without arrays and raises no error.
void TSpControllerForm::LoadScanRecord(const TScanParams& params) {
  // BeginPanelAccumulation passes ScanRecord itself, so `params` may be the object that is written
  // here.
  static_cast<TScanParams&>(ScanRecord) = TScanParams(params);
  ResetScanRecord();
  if (ScanRecord.npts < 1) return;
  const auto count = static_cast<ULONG>(ScanRecord.npts);
  ScanRecord.sfaData = com::SafeArray(SafeArrayCreateVector(VT_I4, 0, count));
  ScanRecord.sfaAdviseBuffer = com::SafeArray(SafeArrayCreateVector(VT_I4, 0, count));
  // The record holds both arrays or neither: if one allocation fails, the other is released before
  // the error is raised.
  if (!ScanRecord.sfaData.get() || !ScanRecord.sfaAdviseBuffer.get()) {
    ResetScanRecord();
    raiseError("Memory failure allocating safearray for acquisition");
  }
}

// Writes the request into the panel but starts nothing; BeginPanelAccumulation later reads the
// same cells and objects back. Without a spectrometer it shows a message and returns normally,
// with the old arrays already dropped, so a caller learns of the failure by no exception.
void TSpControllerForm::PrepareAcquisition(TScanParams& params) {
  ResetScanRecord();
  if (!spectrometer_) {
    setupBox("Spectrometer unavailable", ui::vbExclamation);
    return;
  }
  if (params.xrayMustOperate) {
    // Checked before the first panel value is written, so a gun that is not operating leaves the
    // panel as it was.
    VARIANT_BOOL active = VARIANT_FALSE;
    HRCHECK(spectrometer_->get_XRayActive(&active));
    if (!active) raiseError("Please prepare X-ray gun and place it in operate mode before beginning this procedure.");
  } else {
    panel_.setObjValue(CB_XrayOperate, 0);
  }
  panel_.setObjValue(LB_Xray, params.xraySelection);
  panel_.setNumberRC(7, 2, params.resolutionIndex);
  // The resolution list shows that cell, and the start takes the list's value.
  setBack(LB_Res, params.resolutionIndex);
  panel_.setObjValue(CB_Scanned, params.scanned ? 1 : 0);
  // The panel holds the centre of the window, while a scanned request gives its low end: 275 with
  // a width of 20 becomes 285.
  panel_.setNumberRC(3, 2, params.scanned ? params.lowBe + params.windowWidth * 0.5 : params.centerBe);
  LONG count = params.timeOrScans;
  if (params.scanned) {
    panel_.setObjValue(CB_Scanned, 1);
  } else {
    com::ComPtr<IDetector> detector;
    LONG dwell = 0;
    if (FAILED(spectrometer_->GetDetector(detector.out())) || !detector || FAILED(detector->get_DwellTime(&dwell)))
      raiseError("Error retrieving detector... Aborting");
    // An unscanned request gives seconds, and the panel wants a number of reads of `dwell`
    // milliseconds: 10 s at 100 ms makes 100. The product is taken in 64 bits because it would
    // pass 32 bits above 2,147,483 s. A dwell of 0 gives 0 reads.
    count = dwell > 0 ? static_cast<LONG>(std::int64_t{params.timeOrScans} * 1000 / dwell) : 0;
    panel_.setObjValue(CB_Scanned, 0);
  }
  panel_.setNumberRC(6, 2, count);
  panel_.setNumberRC(5, 2, params.npts);
  panel_.setNumberRC(4, 2, params.windowWidth);
  panel_.setObjValue(CB_Fg, params.floodGun ? 1 : 0);
  panel_.setObjValue(CB_IonGun, params.ionGun ? 1 : 0);
  panel_.setObjValue(CB_Interlock, params.interlock ? 1 : 0);
  panel_.setObjValue(CB_Fg, params.floodGun ? 1 : 0);
  LoadScanRecord(params);
}

// The beginning comes first because it throws when the controller refuses; state, timer and
// handlers then stay those of the idle panel. Afterwards the timer polls for data, and the sink's
// events end the run or ask whether to abort it.
void TSpControllerForm::StartPanelAccumulation() {
  BeginPanelAccumulation();
  spState = ST_ACCUMULATING;
  timer1_.onTimer = [this] { PollNewData(); };
  timer1_.setEnabled(true);
  sink_->onSpectrumComplete = [this] { PanelSpectrumComplete(); };
  sink_->onScanDetectorFailure = [this] { PanelDetectorFailure(); };
  installRunHandlers();
  currentStopRoutine = [this] { StopPanelAccumulation(); };
}

// Reads the request from the panel, asks the controller to run it, then prepares the display and
// the record for the points that the controller reports.
void TSpControllerForm::BeginPanelAccumulation() {
  ScanRecord.centerBe = panel_.numberRC(3, 2);
  ScanRecord.windowWidth = panel_.numberRC(4, 2);
  ScanRecord.npts = truncated(panel_.numberRC(5, 2));
  ScanRecord.timeOrScans = truncated(panel_.numberRC(6, 2));
  ScanRecord.scanned = panel_.object(CB_Scanned).value != 0;
  ScanRecord.dither = panel_.object(CB_Dither).value != 0;
  ScanRecord.horizLinearization = panel_.object(CB_HL).value != 0;
  ScanRecord.signatureCorrection = panel_.object(CB_Sig).value != 0;
  ScanRecord.resolutionIndex = static_cast<std::int16_t>(panel_.object(LB_Res).value);
  panel_.setObjValue(CB_Pause, 0);
  const LONG flags = (ScanRecord.dither ? CF_DITHER : 0) |
                     (ScanRecord.horizLinearization ? CF_HORIZONTAL_LINEARIZATION : 0) |
                     (ScanRecord.signatureCorrection ? CF_SIGNATURE_CORRECT : 0);
  accumulationStart_ = GetTickCount();
  // The controller is asked first, so that a refused request changes nothing shown.
  if (ScanRecord.scanned) {
    // A centre of 285 with a width of 20 and 128 points starts at 275 and steps by 0.15625.
    ScanRecord.lowBe = ScanRecord.centerBe - ScanRecord.windowWidth * 0.5;
    ScanRecord.step = ScanRecord.windowWidth / ScanRecord.npts;
    COM_CHECK(spectrometer_->BeginScannedAccumulation(flags, ScanRecord.timeOrScans, ScanRecord.npts, ScanRecord.lowBe,
                                                      ScanRecord.windowWidth, ScanRecord.resolutionIndex));
    // The controller keeps a point count of 16 bits: show the points it runs.
    LONG running = 0;
    if (SUCCEEDED(HRCHECK(spectrometer_->get_PointsInSpectrum(&running)))) ScanRecord.npts = running;
  } else {
    LONG npts = 0;
    // Here the controller sets the step, the low end and the number of points; the panel's own
    // points and width are replaced with them below.
    COM_CHECK(spectrometer_->BeginUnscannedAccumulation(flags, ScanRecord.resolutionIndex, ScanRecord.timeOrScans,
                                                        ScanRecord.centerBe, &ScanRecord.step, &ScanRecord.lowBe,
                                                        &npts));
    ScanRecord.npts = npts;
  }
  try {
    PrepareSpectrumDisplay(ScanRecord.lowBe, ScanRecord.step, ScanRecord.npts);
    if (!ScanRecord.scanned) {
      panel_.setNumberRC(5, 2, ScanRecord.npts);
      panel_.setNumberRC(4, 2, ScanRecord.npts * ScanRecord.step);
    }
    // The arrays are sized only now, when the final number of points is known.
    LoadScanRecord(ScanRecord);
  } catch (...) {
    // A run the panel cannot show is not left running.
    spectrometer_->AbortAccumulation();
    throw;
  }
  // Comes last, so the Stop button appears only for a run that has started and can be shown.
  showRunObjects(true);
}

// Clears the first series and lays out n points with zero counts, in the chart and in rows 4 to n
// + 3 of the data sheet.
void TSpControllerForm::PrepareSpectrumDisplay(double low, double step, int n) {
  auto& series = chart1_->chart().series(0);
  series.clear();
  if (n + 3 > dataBook_.maxRow()) dataBook_.setMaxRow(n + 3);
  // Point i shows in row 4 + n - 1 - i; the chart keeps its points in ascending x.
  for (int i = 0; i < n; ++i) {
    const double x = low + step * i;
    // The highest x stands at the top: with 3 points, point 0 goes to row 6 and point 2 to row 4.
    const int row = 4 + n - 1 - i;
    series.addXY(x, 0);
    dataBook_.setNumberRC(row, 1, x);
    dataBook_.setNumberRC(row, 2, 0);
    dataBook_.setTextRC(row, 3, "");
  }
}

// Serves both the Stop button and the end of a spectrum. The abort is sent only if the controller
// still reports an accumulation, and the panel goes back to idle after it.
void TSpControllerForm::StopPanelAccumulation() {
  const EnumAcquisitionMode mode = acquisitionMode();
  if (mode == AcqModeUnscanned || mode == AcqModeScanned) {
    try {
      COM_CHECK(spectrometer_->AbortAccumulation());
    } catch (const com::ComError& e) {
      setupBox(controllerText(e));
      // After a failed abort the mode decides: if the controller is still accumulating, the run
      // handlers and the timer stay, so that Stop can be pressed again. Otherwise the panel is set
      // idle in spite of the error.
      const EnumAcquisitionMode after = acquisitionMode();
      if (after == AcqModeUnscanned || after == AcqModeScanned) return;
    }
  }
  timer1_.setEnabled(false);
  sink_->onSpectrumComplete = nullptr;
  sink_->onScanDetectorFailure = nullptr;
  spState = ST_IDLE;
  showRunObjects(false);
  installIdleHandlers();
}

void TSpControllerForm::showRunObjects(bool running) {
  // The text also tells whether a run is on: setupdemo polls it and waits until it is no longer
  // "Stop".
  panel_.object(BT_Accumulate).text = running ? "Stop" : "Start Accumulation";
  panel_.object(CB_Pause).visible = running;
  for (int id : kHiddenWhileRunning) panel_.object(id).visible = !running;
  panelView_->refresh();
}

void TSpControllerForm::PanelSpectrumComplete() {
  // Polls once more before the stop turns the timer off, for data that arrived since the last
  // tick.
  PollNewData();
  StopPanelAccumulation();
}

void TSpControllerForm::PanelDetectorFailure() {
  // Any answer but Yes leaves the run, its timer and its handlers in place.
  if (ui::msgBox("Detector Failure, Abort?", ui::vbYesNo | ui::vbCritical, kSetupTitle) == ui::vbYes &&
      currentStopRoutine)
    currentStopRoutine();
}

void TSpControllerForm::PanelStopClick(const std::string&, int id) {
  if (id == BT_Accumulate) StopPanelAccumulation();
}

// Pause is the one value passed on to the usual handler during a run; changes of other objects are
// ignored.
void TSpControllerForm::PanelPauseChanged(const std::string& name, int id) {
  if (id == CB_Pause) SheetControlPanelObjValueChanged(name, id);
}

void TSpControllerForm::PanelRefuseEdit(std::string&, bool& cancel) {
  ui::beep();
  cancel = true;
}

void TSpControllerForm::installIdleHandlers() {
  auto& events = panel_.events();
  events.startEdit = nullptr;
  events.endEdit = [this](std::string& text, bool& cancel) {
    // Set before the handler runs, so the edit stays cancelled if the handler ends early through
    // an exception.
    cancel = true;
    ui::runGuarded([&] { SheetControlPanelEndEdit(text, cancel); });
  };
  events.objClick = [this](const std::string& name, int id) {
    ui::runGuarded([&] { SheetControlPanelObjClick(name, id); });
  };
  events.objValueChanged = [this](const std::string& name, int id) {
    ui::runGuarded([&] { SheetControlPanelObjValueChanged(name, id); });
  };
}

// The counterpart of installIdleHandlers. Edits are refused as they start, so no endEdit is
// needed, and clicks reach only the Stop button.
void TSpControllerForm::installRunHandlers() {
  auto& events = panel_.events();
  events.startEdit = [this](std::string& text, bool& cancel) { PanelRefuseEdit(text, cancel); };
  events.endEdit = nullptr;
  events.objClick = [this](const std::string& name, int id) { ui::runGuarded([&] { PanelStopClick(name, id); }); };
  events.objValueChanged = [this](const std::string& name, int id) {
    ui::runGuarded([&] { PanelPauseChanged(name, id); });
  };
}

// Shows the point nearest to the mouse in the chart's header. Outside the plotted points the
// header keeps its last text; a series of one point answers at every x.
void TSpControllerForm::Chart1MouseMove(int, int x, int) {
  if (chart1_->chart().seriesCount() == 0) return;
  const auto& series = chart1_->chart().series(0);
  const std::size_t count = series.count();
  if (count == 0) return;
  // The pixel columns of the first and last points read them, whichever way they round.
  const long first = std::lround(series.calcXPos(series.x(0)));
  const long last = std::lround(series.calcXPos(series.x(count - 1)));
  if (count > 1 && (x < std::min(first, last) || x > std::max(first, last))) return;
  const double value = series.xScreenToValue(x);
  // The halving relies on x ascending, as PrepareSpectrumDisplay adds the points. With x of 10,
  // 20, 30, 40 and a value of 27 it ends at lo = 20 and hi = 30.
  std::size_t lo = 0, hi = count - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (hi + lo) / 2;
    if (value >= series.x(mid))
      lo = mid;
    else
      hi = mid;
  }
  // The nearer neighbour wins, and a tie goes to the higher one: 27 is 7 from 20 and 3 from 30, so
  // 30 is shown. With one point both indexes are 0.
  const std::size_t k = value - series.x(lo) >= series.x(hi) - value ? hi : lo;
  const std::string title = cFormatted("%.2lf, %g", series.x(k), series.y(k));
  chart1_->chart().header.change([&](chart::Titles& t) { t.text = {title}; });
}

}  // namespace setup

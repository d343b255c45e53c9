/*
 * Starts scanned and unscanned accumulations on the spectrometer controller and polls them from
 * two UI timers until they end. A Run method begins the accumulation and connects the event sink;
 * each tick then reads counts into the shared LiveBuffer, passes them to the viewer, refreshes the
 * status and tests for an ending. RunNonScanned enables its timer itself, RunScanned does not. The
 * detector failure event merely sets a flag that a tick acts on. Endings found by a tick go
 * through finish, which aborts, stops both timers, saves and clears the tick's busy flag. Those
 * flags are needed because a tick pumps UI events, during which its timer may fire again.
 */
#include "vornrun/LivePolling.h"

#include <cmath>
#include <exception>

#include "com/ComError.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"

namespace vornrun {
namespace {

constexpr long kUnscannedBuffer = 128;
// Visual Basic's number for an object variable that is not set; RunScanned makes a new controller
// for this error alone.
constexpr long kObjectNotSet = 91;
constexpr const char* kEndedEarly = "The accumulation ended early: ";
// What the controller's failure event means: a read that the boards never answered.
constexpr const char* kDetectorFailure = "the detector stopped answering (IOError)";
constexpr const char* kOperatorAbort = "aborted by the operator";

std::string number(long value) { return std::to_string(value); }

// The rate's digits in exactly nine characters, blanks after them.
std::string rateField(long rate) {
  std::string text = number(rate);
  text.resize(9, ' ');
  return text;
}

// A span of days as "hh:mm:ss" of its time of day.
std::string clockText(DATE span) {
  // The span is in days: 1.25 gives 108000 seconds, of which 21600 remain after the whole day,
  // shown as 06:00:00. The absolute value keeps a span that has run past its end from printing
  // minus signs.
  const long seconds = static_cast<long>(std::llround(std::fabs(span) * 86400)) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// Runs `start`; after a failure `recover` gets the error's number and `start` runs once more.
template <class Start, class Recover>
void startTwice(Start&& start, Recover&& recover) {
  try {
    start();
  } catch (const std::exception& error) {
    recover(errorNumber(error));
    // A second failure is not caught here and reaches the caller.
    start();
  }
}

}  // namespace

long correctionFlags(bool isdither, bool isHL, bool issig) {
  return (isHL ? CF_HORIZONTAL_LINEARIZATION : 0) + (isdither ? CF_DITHER : 0) + (issig ? CF_SIGNATURE_CORRECT : 0);
}

// The handlers capture this object's address, so it must stay in place once built. The timers
// start disabled so that no tick comes before an accumulation.
LivePolling::LivePolling(PollingParts parts)
    : parts_(std::move(parts)), events_(com::make<controllerclient::DetectorEventSink>()) {
  for (ui::Timer* timer : {&ScannedTimer, &UnScannedtimer}) {
    timer->setEnabled(false);
    timer->setInterval(200);
  }
  ScannedTimer.onTimer = [this] { ScannedTimer_Timer(); };
  UnScannedtimer.onTimer = [this] { UnScannedtimer_Timer(); };
  events_->onHalfScanComplete = [this](LONG count, const VARIANT&) { parts_.onHalfScanComplete(count); };
  // The event leaves just a mark; ending the run here would abort and save from inside the event
  // call.
  events_->onScanDetectorFailure = [this] { detectorFailed_ = true; };
}

LivePolling::~LivePolling() { events_->disconnect(); }

void LivePolling::RunScanned(bool isdither, bool isHL, bool issig, double lbe, double ww, long nscans, long res,
                             double evs) {
  auto& in = parts_.run.instrument;
  // The instrument handles are dropped before the controller is asked to start. If that fails, the
  // operator gets a message and the method returns without starting anything or throwing.
  try {
    in.floodgun = nullptr;
    in.xraysource = nullptr;
    in.iongun = nullptr;
    in.analyzer = nullptr;
    in.Aperture = nullptr;
    in.Interlock = nullptr;
  } catch (const std::exception& error) {
    ui::msgBox("Error in Accumulate_Button handler: " + number(errorNumber(error)) + "; " + errorText(error));
    return;
  }
  auto& viewer = parts_.viewer;
  saveFailureTold_ = false;
  startTwice(
      [&] {
        auto& controller = in.controller();
        controllerValue(controller, &ISpectrometerController::get_ApertureSetting);
        in.detector = nullptr;
        const long flags = correctionFlags(isdither, isHL, issig);
        viewer.LowBE(com::Variant(lbe));
        viewer.EvStep(com::Variant(evs));
        // Both ends of the window are points: a width of 10 at a step of 0.5 gives 10 / 0.5 + 1 =
        // 21. CLng rounds, so a quotient slightly below a whole number does not lose a point.
        const long points = vb::CLng(ww / evs + 1);
        const long scans = nscans == -1 ? 9999 : nscans;
        // The controller gets the resolution counted from zero, so a res of 1 goes out as 0.
        COM_CHECK(controller.BeginScannedAccumulation(flags, scans, points, lbe, ww, res - 1));
        accumulationStarted(controller);
      },
      [&](long number) {
        // After other errors this step changes nothing and the start is simply tried again.
        if (number == kObjectNotSet) in.spectrometer = in.makeController();
      });
}

// Returns the number of points and sets chnwth and actlbe from what the controller reports, so all
// three have meaning only after a successful start. If the second Begin call fails too, the
// exception leaves with both timers off and AcquisitionActive false, because the recovery step ran
// before it.
short LivePolling::RunNonScanned(bool isdither, bool isHL, bool issig, double cbe, long nscans, long res,
                                 double& chnwth, double& actlbe) {
  auto& in = parts_.run.instrument;
  auto& state = parts_.run.state;
  const long flags = correctionFlags(isdither, isHL, issig);
  short points = 0;
  startTwice(
      [&] {
        auto& controller = in.controller();
        controllerValue(controller, &ISpectrometerController::get_ApertureSetting);
        in.detector = nullptr;
        in.floodgun = nullptr;
        in.xraysource = nullptr;
        in.iongun = nullptr;
        in.analyzer = nullptr;
        in.Aperture = nullptr;
        double step = 0, low = 0;
        LONG count = 0;
        COM_CHECK(
            controller.BeginUnscannedAccumulation(flags, static_cast<int>(res - 1), nscans, cbe, &step, &low, &count));
        accumulationStarted(controller);
        chnwth = step;
        actlbe = low;
        points = vb::CInt(count);
        state.AcquisitionActive = true;
        // The timer starts last, when the sink is connected and the results are stored, so that
        // the first tick finds a complete state.
        UnScannedtimer.setEnabled(true);
        if (!UnScannedtimer.enabled()) ui::msgBox("no timer");
      },
      [&](long) {
        state.AcquisitionActive = false;
        ScannedTimer.setEnabled(false);
        UnScannedtimer.setEnabled(false);
        // Unlike in RunScanned, an error of any number leads to a new controller.
        in.spectrometer = in.makeController();
      });
  return points;
}

// Must run after a Begin call has succeeded. The marks of the previous accumulation are cleared
// before the sink is connected, so that a failure reported right after connecting is not wiped
// out.
void LivePolling::accumulationStarted(ISpectrometerController& controller) {
  detectorFailed_ = false;
  deliveredScans_ = 0;
  counted_ = false;
  recipe_.reset();
  events_->connect(&controller);
}

// Exchanges LiveBuffer with the controller through a SAFEARRAY: a copy goes in, and the array that
// comes back is copied over the buffer. Returns the number of values the controller reports and
// sets begin to where they start.
long LivePolling::adviseNewData(long size, long& begin) {
  auto& buffer = parts_.run.state.LiveBuffer;
  auto& controller = parts_.run.instrument.controller();
  std::vector<LONG> values(buffer.begin(), buffer.end());
  // Detach gives up ownership because the controller gets a pointer to the array pointer and may
  // put another array there; `received` owns what comes back.
  SAFEARRAY* array = com::SafeArray::of(VT_I4, values).Detach();
  LONG returned = 0, first = 0;
  const HRESULT hr = controller.AdviseNewData(size, &array, &returned, &first);
  com::SafeArray received(array);
  // Checked after `received` has taken the array, so that a failed call does not leak it.
  COM_CHECK(hr);
  const LONG lower = received.lbound();
  // The array may come back with another size or lower bound, so the copy stops at the shorter
  // length and LiveBuffer keeps its size.
  const long count = std::min<long>(received.count(), static_cast<long>(buffer.size()));
  for (long k = 0; k < count; ++k) buffer[k] = received.at<LONG>(lower + k);
  begin = first;
  return returned;
}

// The first counts of an accumulation: the wait form closes and the header takes the source.
void LivePolling::firstData() {
  auto& notices = parts_.run.window.notices();
  // The open wait form is the sign that no counts have come yet; once it is closed, later calls
  // return here and leave the header alone.
  if (!notices.waitingShown()) return;
  notices.closeWaiting();
  auto& viewer = parts_.viewer;
  auto& controller = parts_.run.instrument.controller();
  viewer.SrcEnergy(com::Variant(controllerValue(controller, &ISpectrometerController::get_ReferenceEnergy)));
  viewer.SenFactorExp(com::Variant(controllerValue(controller, &ISpectrometerController::get_SensitivityExponent)));
  const std::string user = parts_.run.window.UserTxt();
  viewer.user(com::Variant(user));
  viewer.SOperator(com::Variant(user));
}

// The live spectrum is marked changed; a failure here changes nothing else.
void LivePolling::markDirty() {
  try {
    auto spectrum = parts_.viewer.currentSpectrum();
    if (!spectrum) return;
    com::ComPtr<IPropertyList> properties;
    COM_CHECK(spectrum->get_Properties(properties.out()));
    properties->Add(com::Bstr("isDirty"), com::Variant(true));
    properties->put_Item(com::Variant("isDirty"), com::Variant(true));
  } catch (const std::exception&) {}
}

// One poll of a scanned accumulation. HalfScansDone is compared with SavedHalfScans to see whether
// a half-scan has completed, which triggers a save, and with nscans to see whether the run is
// done. A way out that left ScanTickBusy set would make the later ticks return at once.
void LivePolling::ScannedTimer_Timer() {
  if (ScanTickBusy) return;
  ScanTickBusy = true;
  auto& state = parts_.run.state;
  auto& viewer = parts_.viewer;
  try {
    if (state.RunPaused || !ScannedTimer.enabled()) {
      ScanTickBusy = false;
      return;
    }
    if (detectorFailed_) return endOnDetectorFailure(ScanTickBusy, false);
    // Events are handled here and at several points below, so the stop and failure flags can
    // change in the middle of a tick.
    ui::doEvents();
    long returned = 0, begin = 0;
    // Once the wanted half-scans are done no counts are fetched; returned stays 0 and the tick
    // goes on to the final checks.
    if (state.HalfScansDone < state.nscans) returned = adviseNewData(static_cast<long>(state.LiveBuffer.size()), begin);
    if (std::fabs(viewer.StartTime().toDouble()) < 1e-6) viewer.StartTime(com::Variant::fromDate(vb::Now()));
    ui::doEvents();
    viewer.MarkerLine(viewer.LowBE().toDouble());
    viewer.SDateAquired(com::Variant::fromDate(vb::Now()));
    auto& controller = parts_.run.instrument.controller();
    double rate = 0;
    if (returned > 0) {
      counted_ = true;
      if (parts_.run.window.notices().waitingShown()) {
        firstData();
        // Resetting the baseline with the first counts lets the first completed half-scan count as
        // new, whatever the previous accumulation left behind.
        SavedHalfScans = 0;
        viewer.nscans(com::Variant(0L));
      }
      markDirty();
      viewer.UpData(state.LiveBuffer, begin, returned);
      rate = controllerValue(controller, &ISpectrometerController::get_CountRate);
    }
    ui::doEvents();
    const long rounded = vb::CLng(rate);
    if (state.HalfScansDone > SavedHalfScans) {
      deliveredScans_ = state.HalfScansDone;
      viewer.nscans(com::Variant(state.HalfScansDone));
      saveKeepingOn();
    }
    // While a stop is requested SavedHalfScans stands still, so this branch ends the run when a
    // further half-scan completes. With 3 saved and a stop during the fourth, polling goes on
    // until HalfScansDone is 4; that tick saves above and ends here.
    if (state.StopRunRequested) {
      if (state.HalfScansDone > SavedHalfScans) return endFromTick(ScanTickBusy, false);
    } else {
      SavedHalfScans = state.HalfScansDone;
    }
    ui::doEvents();
    showScannedStatus(rounded);
    // The first test matters when nscans is 0: before any half-scan, 0 >= 0 would already hold.
    if (state.HalfScansDone > 0 && state.HalfScansDone >= state.nscans) {
      ScannedTimer.setEnabled(false);
      return finish(ScanTickBusy, false, {});
    }
    // Ended elsewhere: by the controller, on a failure too, or by its panel.
    if (controllerValue(controller, &ISpectrometerController::get_AcquisitionMode) == AcqModeNone) {
      ScannedTimer.setEnabled(false);
      return endFromTick(ScanTickBusy, false);
    }
    ScanTickBusy = false;
  } catch (const std::exception& error) { finish(ScanTickBusy, false, errorText(error)); }
}

// A save that fails does not end the accumulation: the counts stay in the viewer and in the
// recovery file, the next half-scan's save tries again, and the operator is told once.
void LivePolling::saveKeepingOn() {
  try {
    parts_.viewer.saveCDocInPlace(true);
  } catch (const std::exception& error) {
    const std::string text = "The spectrum could not be saved: " + errorText(error) +
                             " The acquisition goes on; its counts are kept and the next save tries again.";
    trace::line(text);
    // Each failure is traced, but the box stays away after the first one until RunScanned clears
    // the flag.
    if (saveFailureTold_) return;
    saveFailureTold_ = true;
    ui::msgBox(text, ui::vbExclamation);
  }
}

void LivePolling::showScannedStatus(long rate) {
  auto& state = parts_.run.state;
  auto& viewer = parts_.viewer;
  // The name is looked up for the first status after a start and then kept, since this runs on
  // each tick; accumulationStarted clears it.
  if (!recipe_) recipe_ = parts_.script.lastRunRecipeName();
  const std::string& recipe = *recipe_;
  const std::string line = number(viewer.scriptLineNumber());
  const std::string cycle = number(viewer.cycle().toShort());
  const std::string head = "Running:(" + recipe + ") Line:(" + line + ") CountRate:(" + rateField(rate) + ")";
  const std::string bigHead =
      "Running:(" + recipe + ")\r\nLine:(" + line + ")\r\nCountRate:(" + rateField(rate) + ")\r\n";
  const long scanCount = controllerValue(parts_.run.instrument.controller(), &ISpectrometerController::get_ScanCount);
  auto& window = parts_.run.window;
  // Until the first half-scan is done, the large display shows the time left to TimeEnd in place
  // of a scan count.
  if (state.HalfScansDone > 0) {
    window.setStatusText(1, head + " SR:(" + number(state.nscans - state.HalfScansDone) + ") Cycle:" + cycle);
    window.BigDisplay(bigHead + "Scan:(" + number(state.nscans - scanCount) + ") Cycle:" + cycle);
  } else {
    window.setStatusText(1, head + " SR:(" + number(state.nscans - scanCount) + ") Cycle:" + cycle);
    window.BigDisplay(bigHead + "Time:(" + clockText(state.TimeEnd - vb::Now()) + ") Cycle:" + cycle);
  }
}

// One poll of an unscanned accumulation. Progress is measured in seconds of dwell instead of
// half-scans, and a stop request ends the run in the same tick without waiting for a scan to
// complete.
void LivePolling::UnScannedtimer_Timer() {
  if (UnscanTickBusy) return;
  UnscanTickBusy = true;
  auto& state = parts_.run.state;
  auto& viewer = parts_.viewer;
  try {
    if (detectorFailed_) return endOnDetectorFailure(UnscanTickBusy, true);
    auto& controller = parts_.run.instrument.controller();
    if (state.RunPaused) {
      // The pause is repeated on each tick while RunPaused lasts. The first tick after that finds
      // the controller still in pause and resumes it below.
      COM_CHECK(controller.PauseDataAccumulation(VARIANT_TRUE));
      UnscanTickBusy = false;
      return;
    }
    if (controllerValue(controller, &ISpectrometerController::get_SpectrometerInPause))
      COM_CHECK(controller.PauseDataAccumulation(VARIANT_FALSE));
    long begin = 0;
    const long returned = adviseNewData(std::min(kUnscannedBuffer, static_cast<long>(state.LiveBuffer.size())), begin);
    viewer.SDateAquired(com::Variant::fromDate(vb::Now()));
    double rate = 0;
    if (returned > 0) {
      counted_ = true;
      firstData();
      deliveredScans_ = controllerValue(controller, &ISpectrometerController::get_ScanCount);
      viewer.nscans(com::Variant(deliveredScans_));
      markDirty();
      viewer.UpData(state.LiveBuffer, 0, viewer.npts().toShort() - 1);
      rate = controllerValue(controller, &ISpectrometerController::get_CountRate);
    }
    // Whole seconds reached: the row never ends before the dwell it asked for.
    const long dwell = static_cast<long>(controllerValue(controller, &ISpectrometerController::get_DetectorDwell) /
                                         1000.0 * controllerValue(controller, &ISpectrometerController::get_ScanCount));
    // nscans holds the wanted seconds unless it is 0, when TotalDwell does. The elapsed time has
    // lost its fraction: 500 ms over 7 scans is 3.5 s and counts as 3, so a wanted 4 is reached
    // with the eighth scan.
    const long wanted = state.nscans == 0 ? state.TotalDwell : state.nscans;
    if (dwell >= wanted) {
      UnScannedtimer.setEnabled(false);
      return finish(UnscanTickBusy, true, {});
    }
    ui::doEvents();
    showUnscannedStatus(vb::CLng(rate), dwell);
    if (state.StopRunRequested ||
        controllerValue(controller, &ISpectrometerController::get_AcquisitionMode) == AcqModeNone)
      return endFromTick(UnscanTickBusy, true);
    UnscanTickBusy = false;
  } catch (const std::exception& error) { finish(UnscanTickBusy, true, errorText(error)); }
}

void LivePolling::showUnscannedStatus(long rate, long dwell) {
  auto& state = parts_.run.state;
  auto& viewer = parts_.viewer;
  const std::string head = "Running:(" + viewer.Recipe().toString() + ") Line:(" + number(viewer.scriptLineNumber()) +
                           ") CountRate:(" + number(rate) + ")";
  const long remaining = (state.nscans == 0 ? state.TotalDwell : state.nscans) - dwell;
  const std::string tail = ":(" + number(remaining) + ") Cycle:" + number(viewer.cycle().toShort());
  parts_.run.window.setStatusText(1, head + " Remaining" + tail);
  parts_.run.window.BigDisplay(head + " Remining" + tail);
}

// Common end of an accumulation. `busy` is the calling timer's flag, waitFormFirst closes the wait
// form before the abort instead of after it, and a non-empty `failure` is shown and traced. The
// abort and the stopping of the timers come before the save, so that no new tick changes the
// spectrum being saved.
void LivePolling::finish(bool& busy, bool waitFormFirst, const std::string& failure) {
  auto& state = parts_.run.state;
  auto& viewer = parts_.viewer;
  auto& notices = parts_.run.window.notices();
  if (waitFormFirst && notices.waitingShown()) notices.closeWaiting();
  parts_.abortScan();
  // The run goes on with its next row whatever the abort managed.
  state.AcquisitionActive = false;
  ScannedTimer.setEnabled(false);
  UnScannedtimer.setEnabled(false);
  if (notices.waitingShown()) notices.closeWaiting();
  // A failed save is held back until the state is reset and the failure text is out, and is then
  // thrown on.
  std::exception_ptr saveFailure;
  try {
    viewer.saveCDocInPlace(true);
  } catch (...) { saveFailure = std::current_exception(); }
  state.HalfScansDone = -1;
  viewer.isScanning(false);
  busy = false;
  if (!failure.empty()) {
    const std::string text = kEndedEarly + failure;
    parts_.run.window.setStatusText(1, text);
    trace::line(text);
  }
  if (saveFailure) std::rethrow_exception(saveFailure);
}

// The spectrum keeps what was counted and says so; the operator is told and the script stops.
void LivePolling::endOnDetectorFailure(bool& busy, bool waitFormFirst) {
  auto& state = parts_.run.state;
  const std::string text = kEndedEarly + std::string(kDetectorFailure);
  // The scan count and comment are set before finish, because finish saves the spectrum. The stop
  // request also comes first, so that it stands even if finish throws.
  markIncomplete(kDetectorFailure);
  state.StopRunRequested = true;
  state.AccumulationFailure = text;
  finish(busy, waitFormFirst, kDetectorFailure);
  ui::msgBox(text);
}

// Writes the last delivered scan count if there is one, otherwise 1 if counts arrived and 0 if
// none did. Saving is left to the caller and has to follow.
void LivePolling::markIncomplete(const std::string& why) {
  // The counts of a scan begun are held as one.
  parts_.viewer.nscans(com::Variant(deliveredScans_ > 0 ? deliveredScans_ : counted_ ? 1L : 0L));
  parts_.viewer.comment(com::Variant("Incomplete. " + std::string(kEndedEarly) + why));
}

// The timers go off first, so that no tick overwrites the scan count and comment. Unlike finish,
// this neither aborts the scan nor resets HalfScansDone, and a failing save is reported instead of
// thrown.
void LivePolling::keepAborted() {
  ScannedTimer.setEnabled(false);
  UnScannedtimer.setEnabled(false);
  markIncomplete(kOperatorAbort);
  saveKeepingOn();
  parts_.viewer.isScanning(false);
}

// A failure event can arrive after the check at the top of a tick, so the flag is tested again
// before the ending is treated as a normal one.
void LivePolling::endFromTick(bool& busy, bool waitFormFirst) {
  if (detectorFailed_) return endOnDetectorFailure(busy, waitFormFirst);
  finish(busy, waitFormFirst, {});
}

}  // namespace vornrun

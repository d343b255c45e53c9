#pragma once
// A running accumulation of a script row: started on the controller, then polled by one of two
// 200 ms timers that hand the new counts to the viewer, save the document in place after every
// completed half-scan, show the progress and end the accumulation.
#include <functional>
#include <optional>
#include <string>

#include "com/ComPtr.h"
#include "controllerclient/DetectorEventSink.h"
#include "ui/Timer.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"
#include "vornrun/RunContext.h"

namespace vornrun {

struct PollingParts {
  RunContext& run;
  vorncore::ViewerControlPort& viewer;
  vorncore::ScriptPort& script;
  // Stops the accumulation, clears AcquisitionActive, disables the timers, releases the controller.
  std::function<void()> abortScan;
  std::function<void(long halfScans)> onHalfScanComplete;
};

class LivePolling {
 public:
  explicit LivePolling(PollingParts parts);
  ~LivePolling();

  // `nscans` -1 asks for 9999 scans; `res` counts from 1. The caller arms ScannedTimer.
  void RunScanned(bool isdither, bool isHL, bool issig, double lbe, double ww, long nscans, long res, double evs);
  // Starts the accumulation and ScannedTimer's twin; the point count, with the channel width and
  // the low energy the controller chose.
  short RunNonScanned(bool isdither, bool isHL, bool issig, double cbe, long nscans, long res, double& chnwth,
                      double& actlbe);

  void ScannedTimer_Timer();
  void UnScannedtimer_Timer();

  // A timer polls an accumulation.
  bool polling() const { return ScannedTimer.enabled() || UnScannedtimer.enabled(); }
  // The operator aborted the accumulation: the spectrum keeps what was counted, marked
  // incomplete, and is saved.
  void keepAborted();

  ui::Timer ScannedTimer;
  ui::Timer UnScannedtimer;

 private:
  void accumulationStarted(ISpectrometerController& controller);
  // The counts delivered since the last call into LiveBuffer, asking for at most `size`.
  long adviseNewData(long size, long& begin);
  void firstData();
  void markDirty();
  void saveKeepingOn();
  void showScannedStatus(long rate);
  void showUnscannedStatus(long rate, long dwell);
  // Finish steps of either tick; `failure` is the text of the error that ended it.
  void finish(bool& busy, bool waitFormFirst, const std::string& failure);
  // The controller ended the accumulation on a read its boards never answered.
  void endOnDetectorFailure(bool& busy, bool waitFormFirst);
  // The header of a spectrum whose accumulation ended early: the scans it holds and why.
  void markIncomplete(const std::string& why);
  // A tick's end of the accumulation: the failure's, when its event came in one of the tick's own
  // event passes.
  void endFromTick(bool& busy, bool waitFormFirst);

  PollingParts parts_;
  com::ComPtr<controllerclient::DetectorEventSink> events_;
  bool ScanTickBusy = false;
  bool UnscanTickBusy = false;
  long SavedHalfScans = 0;
  bool detectorFailed_ = false;
  // The scans (half-scans, or reads of an unscanned row) whose counts the viewer holds.
  long deliveredScans_ = 0;
  // Counts came, of a first scan too.
  bool counted_ = false;
  bool saveFailureTold_ = false;  // in this accumulation
  // The Last Run copy's name the status shows, read once an accumulation.
  std::optional<std::string> recipe_;
};

// The controller's correction flags: horizontal linearisation 2, dither 4, signature 1.
long correctionFlags(bool isdither, bool isHL, bool issig);

}  // namespace vornrun

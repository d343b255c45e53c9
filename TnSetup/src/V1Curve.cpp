/*
 * Measures detector counts over a series of V1 voltages at one binding energy, and finds the
 * voltage with the most counts. Initialize sets the range and defaults, the setters adjust them,
 * and Run then drives the analyzer and detector point by point. Each read is started by awaitRead
 * and finished by HandleReadComplete, which is called through the event sink and hands over its
 * result in ReadDone, ReadResult and StepCounts. Callbacks may stop the run between or during
 * reads; only a run that reaches its last point leaves the curve valid.
 */
#include "V1Curve.h"

#include <climits>
#include <cmath>

#include "CheckComResult.h"
#include "DetectorEventSink.h"
#include "SetupMessages.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"
#include "ui/Events.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

// Pause between two looks at a pending read, and so also roughly the delay before an abort is
// noticed.
constexpr DWORD kPollMs = 10;

// Clears the run's busy flag on every way out.
class CUnlock {
 public:
  explicit CUnlock(bool& flag) : flag_(flag) {}
  ~CUnlock() { flag_ = false; }
  CUnlock(const CUnlock&) = delete;
  CUnlock& operator=(const CUnlock&) = delete;

 private:
  bool& flag_;
};

// Disconnects the run's event sink and returns the controller to idle on every way out.
class RunFinally {
 public:
  RunFinally(com::ComPtr<DetectorEventSink> sink, com::ComPtr<ISpectrometerController> controller)
      : sink_(std::move(sink)), controller_(std::move(controller)) {}
  ~RunFinally() {
    trace::printf("V1 curve %p disconnecting from spectrometer", static_cast<void*>(sink_.get()));
    // The handler holds a pointer to the curve, so it is dropped before the sink is disconnected.
    sink_->onReadComplete = nullptr;
    sink_->disconnect();
    sink_ = nullptr;
    // Nothing to report on the way out: a refusal leaves the controller as it is.
    if (controller_) controller_->AbortAccumulation();
    controller_ = nullptr;
  }
  RunFinally(const RunFinally&) = delete;
  RunFinally& operator=(const RunFinally&) = delete;

 private:
  com::ComPtr<DetectorEventSink> sink_;
  com::ComPtr<ISpectrometerController> controller_;
};

// Passes the interface's own identifier along with the object, so that CheckComResult is told
// which interface the failed call belongs to.
template <class I>
void check(HRESULT hr, I* object) {
  CheckComResult(hr, object, I::iid);
}

// The sum of a one-dimensional array of 32-bit integers; false for any other buffer.
bool sumOf(const VARIANT& buffer, std::int64_t& sum) {
  // The by-reference flag is masked out, so both forms of the array pass, but the element type
  // must be exactly VT_I4.
  if ((buffer.vt & ~VT_BYREF) != (VT_ARRAY | VT_I4)) return false;
  SAFEARRAY* array = (buffer.vt & VT_BYREF) ? (buffer.pparray ? *buffer.pparray : nullptr) : buffer.parray;
  if (!array || array->cDims != 1 || SafeArrayGetElemsize(array) != sizeof(LONG)) return false;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  sum = 0;
  const auto* values = static_cast<const LONG*>(data);
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) sum += values[i];
  SafeArrayUnaccessData(array);
  return true;
}

}  // namespace

// The strict comparison keeps the earliest of equal counts: {3, 7, 7} gives 1.
int FirstMaximum(const std::vector<std::int64_t>& counts) {
  int best = -1;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (best < 0 || counts[i] > counts[best]) best = static_cast<int>(i);
  return best;
}

// Resets time, resolution and spot, so the setters must be called after it. Vr is not touched
// here.
void TV1Curve::Initialize(double be, double v1Start, double v1End, double step) {
  UI_CHECK(step != 0.0);
  TestBE = be;
  V1Step = step;
  if (v1End < v1Start) std::swap(v1Start, v1End);
  V1Start = v1Start;
  // Both ends count as points: 700 to 875 in steps of 25 gives 7 + 1 = 8. A remainder is cut off,
  // so 700 to 890 also gives 8 and ends at 875. A zero step, NaN or a number beyond INT_MAX gives
  // no points.
  const double points = step != 0.0 ? std::trunc((v1End - v1Start) / step) + 1 : 0;
  NumPoints = points >= 0 && points <= INT_MAX ? static_cast<std::int32_t>(points) : 0;
  TimePerStep = 20;
  Resolution = 3;
  Spot = 3;
  Valid = false;
  Busy = false;
  Counts.clear();
}

void TV1Curve::SetVr(double vr) {
  if (Busy || vr == Vr) return;
  Vr = vr;
  Valid = false;
}

void TV1Curve::SetTimePerStep(int seconds) {
  if (Busy || seconds <= 0 || seconds == TimePerStep) return;
  TimePerStep = seconds;
  Valid = false;
}

void TV1Curve::SetResolution(int resolution) {
  // Resolutions are zero-based here, 0 to 3.
  if (Busy || resolution < 0 || resolution >= 4 || resolution == Resolution) return;
  Resolution = resolution;
  Valid = false;
}

void TV1Curve::SetSpot(int spot) {
  if (Busy || spot <= 0 || spot == Spot) return;
  Spot = spot;
  Valid = false;
}

// Run appends to Counts without clearing them, so Initialize has to come before each run;
// otherwise indexes would no longer match the V1 steps.
void TV1Curve::Run(ISpectrometerController* controller) {
  if (!controller) raiseError("V1Curve: spectrometer controller not available");
  Busy = true;
  // Declared before `finally` and therefore destroyed after it: Busy stays set until the sink is
  // disconnected and the accumulation aborted.
  CUnlock unlock(Busy);
  controller_ = controller;
  auto sink = com::make<DetectorEventSink>();
  sink->connect(controller);
  trace::printf("V1 curve %p connecting to spectrometer %p", static_cast<void*>(sink.get()),
                static_cast<void*>(controller));
  RunFinally finally(sink, controller_);

  EnumSpotSize spot = XRayOff;
  check(controller->get_SpotSetting(&spot), controller);
  if (spot != Spot) {
    com::ComPtr<IXRaySource> source;
    check(controller->GetXRaySource(source.out()), controller);
    check(source->put_SpotSize(static_cast<EnumSpotSize>(Spot)), source.get());
  }
  sink->onReadComplete = [this](LONG resultCode, const VARIANT& buffer, LONG readId) {
    HandleReadComplete(resultCode, buffer, readId);
  };
  Valid = false;

  com::ComPtr<IDetector> detector;
  check(controller->GetDetector(detector.out()), controller);
  com::ComPtr<IAnalyzer> analyzer;
  check(controller->GetAnalyzer(analyzer.out()), controller);
  check(analyzer->put_resolution(Resolution), analyzer.get());
  // The analyzer's answer goes into Vr, in place of the value given to SetVr, and is the V0 used
  // for the whole curve.
  check(analyzer->CalculateV0(TestBE, &Vr), analyzer.get());
  check(analyzer->put_V0(Vr), analyzer.get());
  // An abort leaves by the same guards, but Valid stays false and OnComplete is not called.
  if (runPoints(*analyzer, *detector)) return;
  Valid = true;
  if (OnComplete) OnComplete(*this);
}

bool TV1Curve::runPoints(IAnalyzer& analyzer, IDetector& detector) {
  LONG dwell = 0;
  check(detector.get_DwellTime(&dwell), &detector);
  // Whole reads that fit into the step: 20 s with a dwell of 300 ms gives 20000 / 300 = 66. A
  // dwell longer than the step gives no reads and a point of 0 counts. The product is formed in 64
  // bits because a large step time would overflow an int.
  const std::int64_t reads = dwell > 0 ? std::int64_t{TimePerStep} * 1000 / dwell : 0;
  for (int i = 0; i < NumPoints; ++i) {
    const double v1 = i * V1Step + V1Start;
    check(analyzer.put_V1(v1), &analyzer);
    StepCounts = 0;
    for (std::int64_t read = 0; read < reads; ++read) {
      if (awaitRead(detector)) return true;
      if (ReadResult != 0) raiseError("Detector read error");
      bool abort = false;
      if (OnCountRate) OnCountRate(*this, ReadCounts, abort);
      if (abort) return true;
    }
    // Stored before OnPoint runs, because the callback may fetch the point with CountAt. An abort
    // during the reads skips this, so Counts holds complete steps only.
    Counts.push_back(StepCounts);
    bool abort = false;
    if (OnPoint) OnPoint(*this, i, StepCounts, abort);
    if (abort) return true;
  }
  return false;
}

// Starts one read and waits for it, keeping the window messages moving; true on an abort.
bool TV1Curve::awaitRead(IDetector& detector) {
  ReadDone = false;
  LONG id = 0;
  check(detector.ReadData(&id), &detector);
  awaitedReadId_ = id;
  awaitingRead_ = true;
  ui::ensureMessagePump();
  while (!ReadDone) {
    ui::doEvents();
    bool abort = false;
    if (OnQueryAbort) OnQueryAbort(*this, abort);
    if (abort) {
      // The abandoned read may still complete; with this cleared, HandleReadComplete ignores it.
      awaitingRead_ = false;
      return true;
    }
    // Tested again because the read may have finished during doEvents, and then there is no reason
    // to sleep.
    if (!ReadDone) Sleep(kPollMs);
  }
  return false;
}

void TV1Curve::HandleReadComplete(LONG resultCode, const VARIANT& buffer, LONG readId) {
  if (!awaitingRead_ || readId != awaitedReadId_) return;
  awaitingRead_ = false;
  ReadResult = resultCode;
  std::int64_t sum = 0;
  // A failed read or an unsuitable buffer adds nothing, yet the wait still ends below; runPoints
  // raises if ReadResult is not 0.
  if (resultCode == 0 && sumOf(buffer, sum)) {
    ReadCounts = sum;
    StepCounts += sum;
  }
  ReadDone = true;
}

double TV1Curve::V1Max() const {
  const int best = Valid ? FirstMaximum(Counts) : -1;
  // With V1Start 700, a step of 25 and the largest count at index 3, this gives 775.
  return best < 0 ? kNoMaximum : V1Start + best * V1Step;
}

std::int64_t TV1Curve::CountAt(int index) const {
  if (index < 0 || index >= PointCount()) raiseError("Invalid index in V1 curve");
  return Counts[static_cast<std::size_t>(index)];
}

}  // namespace setup

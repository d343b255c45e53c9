#pragma once
// One V1 curve: the detector's counts against the analyzer's lens voltage V1 while the
// analyzer holds one binding energy. Each V1 step sums the single reads that fit into the
// step time; the V1 of the most counts is what the V1 calibration takes from the curve.
#include <cstdint>
#include <functional>
#include <vector>

#include "com/ComPtr.h"
#include "interfaces/TarnexController.h"

namespace setup {

class TV1Curve {
 public:
  // Setting `abort` stops the run; an empty callback is skipped.
  using PointCallback = std::function<void(TV1Curve&, int index, std::int64_t counts, bool& abort)>;
  using CountRateCallback = std::function<void(TV1Curve&, std::int64_t readCounts, bool& abort)>;
  using CompleteCallback = std::function<void(TV1Curve&)>;
  using QueryAbortCallback = std::function<void(TV1Curve&, bool& abort)>;

  static constexpr double kNoMaximum = -1000;

  // Prepares a run from start to end (exchanged when reversed) in steps; the counts go and the
  // time per step, resolution and spot take their defaults (20 s, 3, 3).
  void Initialize(double be, double v1Start, double v1End, double step);
  // Ignored during a run; a change clears Valid.
  void SetVr(double vr);
  void SetTimePerStep(int seconds);
  void SetResolution(int resolution);
  void SetSpot(int spot);

  // Returns when every point is counted or a callback aborts; raises on a failure. The
  // controller is left at the last V1, the test's resolution, V0 and spot, and idle.
  void Run(ISpectrometerController* controller);

  // The first V1 of the largest count of a valid curve, kNoMaximum otherwise.
  double V1Max() const;
  int PointCount() const { return static_cast<int>(Counts.size()); }
  // Raises "Invalid index in V1 curve" past the end.
  std::int64_t CountAt(int index) const;
  // Takes the completion of the read that the run waits for; any other read's is ignored.
  void HandleReadComplete(LONG resultCode, const VARIANT& buffer, LONG readId);
  // The identifier of the read the run waits for.
  LONG AwaitedReadId() const { return awaitedReadId_; }

  double Vr = 0;
  double TestBE = 0;
  double V1Start = 0;
  double V1Step = 0;
  std::int32_t NumPoints = 0;
  std::int32_t Resolution = 0;
  bool Valid = false;
  bool Busy = false;
  bool ReadDone = false;
  std::int32_t ReadResult = 0;
  std::int64_t StepCounts = 0;
  std::int64_t ReadCounts = 0;
  std::int32_t TimePerStep = 0;
  std::int32_t Spot = 0;
  std::vector<std::int64_t> Counts;

  PointCallback OnPoint;
  CountRateCallback OnCountRate;
  CompleteCallback OnComplete;
  QueryAbortCallback OnQueryAbort;

 private:
  // True when a callback asked to stop.
  bool runPoints(IAnalyzer& analyzer, IDetector& detector);
  bool awaitRead(IDetector& detector);

  com::ComPtr<ISpectrometerController> controller_;
  LONG awaitedReadId_ = 0;
  bool awaitingRead_ = false;
};

// The index of the first largest count; -1 for none.
int FirstMaximum(const std::vector<std::int64_t>& counts);

}  // namespace setup

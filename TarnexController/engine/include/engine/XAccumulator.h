#pragma once
// The unscanned accumulation: the analyzer centre stays put (or dithers over five
// positions) and reads are summed until a target is reached or the run is stopped.
#include "engine/AccumulatorBase.h"

namespace controller {

class XAccumulator : public XAccumulatorBase {
 public:
  // Writes npts, Lowbe and ww of the spectrum it will deliver back into the request.
  explicit XAccumulator(AccumulationRequest& request);
  // Rebuilt paused from a recovery image; resuming continues the read count and dither cycle.
  explicit XAccumulator(const RecoveryImage& image);
  ~XAccumulator() override;

  bool SetTarget(LONG target) override;
  ULONG ReadTarget() const { return readTarget_; }

 protected:
  void AddRecoveryPart(RecoveryImage& image) const override;
  void AfterMerge() override;
  std::int32_t Pad() const override { return pad_; }
  IndexRange NewDataPair(IndexRange copied) const override { return copied; }

 private:
  struct DitherPair {
    std::int32_t position;
    std::int32_t merge;
  };

  void Run() override;
  const char* ClassName() const override { return "XAccumulator"; }
  DitherPair Pair(ULONG reads) const;
  double EnergyOfStep(std::int32_t step) const { return step * stepsize_ + lowEnergy_; }

  std::atomic<ULONG> readTarget_ = 0;
  double firstCentre_ = 0;
  std::int32_t pad_ = 0;
};

}  // namespace controller

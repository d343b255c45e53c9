#pragma once
// The scanned accumulation: the analyzer centre steps across the window, up and then
// down once per scan; each half-scan but the last is handed over as it ends.
#include <memory>
#include <vector>

#include "engine/AccumulatorBase.h"

namespace controller {

class MergeScan : public XAccumulatorBase {
 public:
  // Sender, half-scan count (from 1) and the spectrum so far, highest index first.
  using HalfScanCallback = std::function<void(MergeScan&, std::int32_t, const std::vector<std::int32_t>&)>;

  // Raises for a request whose counts the run cannot carry and for a table that cannot be built.
  explicit MergeScan(const AccumulationRequest& request);
  // Rebuilt paused from a recovery image; resuming starts a fresh upward half-scan.
  explicit MergeScan(const RecoveryImage& image);
  ~MergeScan() override;

  void SetOnHalfScanComplete(HalfScanCallback callback) { onHalfScan_ = std::move(callback); }
  bool IsDithering() const override { return false; }
  bool SetTarget(LONG target) override;
  ULONG ScansWanted() const { return scansWanted_; }
  ULONG ScansDone() const { return scansDone_; }

 protected:
  void AddRecoveryPart(RecoveryImage& image) const override;
  void AfterMerge() override;

 private:
  void Run() override;
  const char* ClassName() const override { return "MergeScan"; }
  double CentreOfStep(std::int32_t step) const;
  void FirstRead();
  // Moves one step up (+1) or down (−1) per read until `end`; false when told to stop.
  void HalfScan(int direction, std::int32_t end);
  void PostHalfScan(std::int32_t count);

  double firstCentre_ = 0;
  double lastCentre_ = 0;
  std::atomic<ULONG> scansWanted_ = 0;
  std::atomic<ULONG> scansDone_ = 0;
  HalfScanCallback onHalfScan_;
};

}  // namespace controller

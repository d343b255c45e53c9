#pragma once
// What the scanned and the unscanned accumulation share: the request they are made
// from, the merge table and spectrum buffer, the ranges of new points, the state the
// controller polls and steers, the hand-over of results to the creating thread and
// the recovery file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/Detector.h"
#include "engine/Merge.h"
#include "engine/RecoveryFile.h"

namespace controller {

// Correction flags of an accumulation request.
constexpr USHORT SignatureCorrection = 1;
constexpr USHORT HorizontalLinearisation = 2;
constexpr USHORT Dither = 4;

struct AccumulationRequest {
  USHORT correctionFlags = 0;
  LONG count = 0;         // scans (scanned) or reads (unscanned; 0 no limit)
  std::int32_t npts = 0;  // in: scanned; out: unscanned
  double lowbe = 0;       // in: scanned; out: unscanned
  double ww = 0;          // in: scanned; out: unscanned
  SHORT resolution = 0;
  double centerbe = 0;  // unscanned
};

enum AccumulatorState : LONG { RunTerminated = 0, Active = 1, Paused = 2, IOError = 3, Aborted = 4, Idle = 5 };

class XAccumulatorBase : public Detector {
 public:
  using Callback = std::function<void(XAccumulatorBase&)>;

  ~XAccumulatorBase() override;

  // Run on the creating thread: after a normal end, after an end by a read error.
  void SetOnComplete(Callback callback) { onComplete_ = std::move(callback); }
  void SetOnFailure(Callback callback) { onFailure_ = std::move(callback); }

  void StopAccumulation();
  IndexRange GetLastMergedRange();
  // Copies the lowest `capacity` new points, highest index first, and reports the
  // pair for what it copied; the rest stays pending.
  IndexRange GetNewData(std::int32_t* buffer, std::int32_t capacity);
  LONG GetState() const { return state_; }
  // 2 pauses an active run, 1 resumes a paused one.
  void SetPaused(LONG state);
  // Up to min(count, npts) points, highest index first; the number copied.
  std::int32_t GetSpectrum(std::int32_t* buffer, std::int32_t count);
  // The low energy of the delivered spectrum.
  double GetLowbe() const { return lowEnergy_ + Pad() * stepsize_; }
  std::int32_t SpectrumBase() const { return SpectrumBaseFor(table_, {firstStep_, lastStep_}); }
  virtual bool IsDithering() const { return firstStep_ != lastStep_; }
  // The debug dump "spectrum.txt".
  void DumpSpectrum();
  void WriteRecovery();
  std::int32_t EnergyToIndex(double energy) const;
  // False when the new target is not beyond what is done.
  virtual bool SetTarget(LONG target) = 0;
  ULONG Reads() const { return reads_; }
  // The error that ended the run in the IOError state, when it was not a read.
  std::optional<std::string> Failure() const;

  double LowEnergy() const { return lowEnergy_; }
  double Stepsize() const { return stepsize_; }
  double WindowWidth() const { return windowWidth_; }
  std::int32_t Npts() const { return npts_; }
  bool Linearised() const { return linearised_; }
  bool SignatureCorrected() const { return signature_; }
  const MergeTable& Table() const { return table_; }
  // The stored hardware settings of a rebuilt accumulator, applied to the instrument.
  void SetHardwareFromStringList();
  void DiscardStoredHardwareSettings() { hardwareSettings_.reset(); }

 protected:
  // Opens the device at the request's resolution, then queues it again so that the first
  // read waits for the settle time.
  explicit XAccumulatorBase(const AccumulationRequest& request);
  // Rebuilds the shared part from a recovery image, at resolution 3 until the stored one is applied.
  explicit XAccumulatorBase(const RecoveryImage& image);

  // Lets the thread run the class's body, in state Active or (rebuilt) Paused.
  void Start(AccumulatorState state);
  // Table and buffer for the geometry set by the derived constructor.
  void BuildMergeTable(USHORT resolution);
  void AllocateSpectrum();
  // Refuses a stored geometry whose merges or copies would leave the buffer.
  void CheckRebuiltGeometry(std::int32_t pad) const;
  RecoveryImage RecoveryBase() const;
  virtual void AddRecoveryPart(RecoveryImage& image) const = 0;
  virtual void AfterMerge() = 0;
  // Merges the read that completed last at `step`; the caller holds the lock.
  void Merge(std::int32_t step);
  // Read steps that end the run by a read error (ReadError) when the device fails.
  void StartReadAt(double energy);
  void WaitForRead();
  // Sleeps and answers true while the run is paused.
  bool PausePoll(DWORD milliseconds);
  void PostComplete();
  // Removes the recovery file if this accumulator wrote it.
  void RemoveRecovery();
  // Ends a running or never-started thread before the derived part goes.
  void StopThread();
  // Points before the delivered spectrum (the dither's margin).
  virtual std::int32_t Pad() const { return 0; }
  // The pair GetNewData reports for the points it copied.
  virtual IndexRange NewDataPair(IndexRange copied) const { return {npts_ - copied.high, npts_ - copied.low}; }

  struct ReadError {};

  Callback onComplete_;
  Callback onFailure_;
  std::int32_t reserved_ = 0;
  bool linearised_ = false;
  bool signature_ = false;
  bool gated_ = true;
  double lowEnergy_ = 0;
  double highEnergy_ = 0;
  double stepsize_ = 0;
  double windowWidth_ = 0;
  double currentCentre_ = 0;
  std::atomic<ULONG> reads_ = 0;
  std::int32_t npts_ = 0;
  std::int32_t firstStep_ = 0;
  std::int32_t lastStep_ = 0;
  IndexRange lastMerged_;
  std::int32_t currentStep_ = 0;
  MergeTable table_;
  SpectrumBuffer spectrum_;
  IndexRange pending_;
  std::atomic<LONG> state_ = Idle;
  mutable CriticalSection lock_;
  std::atomic<bool> recoveryWritten_ = false;
  std::optional<std::string> hardwareSettings_;
  std::optional<std::string> failure_;

 private:
  std::atomic<bool> started_ = false;
  void Execute() final;
  // The thread body of the class; a read error ends it with ReadError.
  virtual void Run() = 0;
  virtual const char* ClassName() const = 0;
};

// The recovery file of this process, as the configuration names it.
std::filesystem::path RecoveryFilePath();

}  // namespace controller

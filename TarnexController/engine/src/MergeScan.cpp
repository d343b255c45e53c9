/*
 * Accumulates a spectrum by sweeping the detector energy up and down across a window, one step per
 * read. Run drives the scans: HalfScan walks one way, starting the next read while the finished
 * one is merged under lock_, and Run itself handles the turning points. Because of this overlap a
 * read is merged one round after it was started, so currentStep_ names the finished read that
 * still waits for its merge. Progress goes out through PostHalfScan, and a recovery image lets a
 * run be rebuilt, which then starts paused.
 */
#include "engine/MergeScan.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "trace/Trace.h"

namespace controller {

namespace {

constexpr int FirstReadAttempts = 3;
constexpr DWORD PausePollMs = 400;
// The most scans a request may ask for.
constexpr LONG MostScans = (std::numeric_limits<std::int32_t>::max() - 2) / 2;

}  // namespace

MergeScan::MergeScan(const AccumulationRequest& request) : XAccumulatorBase(request) {
  trace::printf("MergeScan::MergeScan()\n");
  if (request.npts < 1 || request.npts > MostSpectrumPoints)
    throw std::invalid_argument("MergeScan: npts " + std::to_string(request.npts) + " outside 1 ... 65535");
  if (request.count < 0 || request.count > MostScans)
    throw std::invalid_argument("MergeScan: scan count " + std::to_string(request.count) + " out of range");
  lowEnergy_ = request.lowbe;
  highEnergy_ = request.lowbe + request.ww;
  windowWidth_ = request.ww;
  npts_ = request.npts;
  stepsize_ = request.ww / request.npts;
  scansWanted_ = static_cast<ULONG>(request.count);
  signature_ = false;
  BuildMergeTable(static_cast<USHORT>(request.resolution));
  const StepRange steps =
      ScannedSteps(ChannelPositions(detectorCoefficients()[request.resolution % kResolutions], linearised_),
                   windowWidth_, stepsize_);
  firstStep_ = steps.first;
  lastStep_ = steps.last;
  firstCentre_ = CentreOfStep(firstStep_);
  lastCentre_ = CentreOfStep(lastStep_);
  currentCentre_ = firstCentre_;
  currentStep_ = firstStep_;
  AllocateSpectrum();
  // Comes last because the run works with the table, steps and spectrum prepared above.
  Start(Active);
}

MergeScan::MergeScan(const RecoveryImage& image) : XAccumulatorBase(image) {
  const auto* part = std::get_if<ScannedRecovery>(&image.part);
  if (!part) throw std::runtime_error(InvalidInputFile);
  trace::printf("MergeScan::MergeScan(TStream *istream)\n");
  CheckRebuiltGeometry(0);
  scansWanted_ = part->scansWanted;
  scansDone_ = part->scansDone;
  firstCentre_ = part->firstCentre;
  lastCentre_ = part->lastCentre;
  currentCentre_ = part->currentCentre;
  Start(Paused);
}

MergeScan::~MergeScan() {
  // Run uses members of this class, so the thread has to stop before they are destroyed.
  StopThread();
  trace::printf("MergeScan::~MergeScan()\n");
}

double MergeScan::CentreOfStep(std::int32_t step) const { return lowEnergy_ + step * stepsize_ - 0.5 * stepsize_; }

bool MergeScan::SetTarget(LONG target) {
  if (static_cast<ULONG>(target) <= scansDone_) return false;
  Locked hold(lock_);
  if (static_cast<ULONG>(target) <= scansDone_) return false;
  scansWanted_ = static_cast<ULONG>(target);
  return true;
}

void MergeScan::AddRecoveryPart(RecoveryImage& image) const {
  image.part = ScannedRecovery{scansWanted_, scansDone_, firstCentre_, lastCentre_, currentCentre_};
}

void MergeScan::AfterMerge() {
  // The merged range is kept unclamped here, while pending_ is cut to the spectrum: step 10 with
  // offsets -20 to 30 gives -10 to 40 here and 0 to 40 below.
  lastMerged_ = {currentStep_ + table_.lowestOffset, currentStep_ + table_.highestOffset};
  const IndexRange touched{std::clamp(lastMerged_.low, 0, npts_), std::clamp(lastMerged_.high, 0, npts_)};
  if (pending_.empty())
    pending_ = touched;
  else
    pending_ = {std::min(pending_.low, touched.low), std::max(pending_.high, touched.high)};
}

void MergeScan::FirstRead() {
  for (int attempt = 1;; ++attempt) {
    // A read that could not be started is not waited for; both kinds of failure use up an attempt,
    // and the third one throws.
    if (StartRead(currentCentre_, current_) != ReadFailed && WaitRead() != ReadFailed) break;
    if (attempt == FirstReadAttempts) throw ReadError{};
  }
  ++reads_;
}

// Expects a finished read of currentStep_ and leaves a finished, unmerged read of end. Going up
// from step 5 to 8 merges 5, 6 and 7, and the caller has to merge 8.
void MergeScan::HalfScan(int direction, std::int32_t end) {
  while (currentStep_ != end && !Terminated()) {
    if (PausePoll(PausePollMs)) continue;
    StartReadAt(currentCentre_ + direction * stepsize_);
    {
      Locked hold(lock_);
      Merge(currentStep_);
    }
    currentCentre_ += direction * stepsize_;
    WaitForRead();
    ++reads_;
    currentStep_ += direction;
  }
}

void MergeScan::PostHalfScan(std::int32_t count) {
  // A snapshot, so the handler sees the spectrum of this half scan although merging goes on before
  // the window's thread gets to it.
  auto spectrum = std::make_shared<std::vector<std::int32_t>>(npts_);
  GetSpectrum(spectrum->data(), npts_);
  PostMethod([this, count, spectrum] {
    if (onHalfScan_) onHalfScan_(*this, count, *spectrum);
  });
}

void MergeScan::Run() {
  trace::printf("MergeScan::Execute(): Starting\n");
  if (!Terminated()) {
    FirstRead();
    while (scansDone_ < scansWanted_ && !Terminated()) {
      // currentStep_ is back at the first step here, so the image describes a whole number of
      // scans.
      if (state_ == Active) WriteRecovery();
      HalfScan(+1, lastStep_);
      if (!Terminated()) {
        // Replaces the sum of many added steps, which gathers rounding errors, by the exact end
        // position.
        currentCentre_ = lastCentre_;
        // The end position is read a second time, so the way down begins with a fresh read of it
        // and a full scan merges each step twice.
        StartReadAt(currentCentre_);
        {
          Locked hold(lock_);
          Merge(currentStep_);
        }
        WaitForRead();
        ++reads_;
        trace::printf("MergeScan Execute: upward halfscan complete");
        // Half scans are numbered from 1: the first scan posts 1 and 2, the second 3 and 4.
        PostHalfScan(static_cast<std::int32_t>(2 * scansDone_ + 1));
      }
      HalfScan(-1, firstStep_);
      if (!Terminated()) {
        Locked hold(lock_);
        currentCentre_ = firstCentre_;
        // The last scan has no successor to read ahead for, so it only merges; its end is
        // announced by PostComplete instead of a half-scan call.
        if (scansDone_ + 1 < scansWanted_) {
          StartReadAt(currentCentre_);
          Merge(currentStep_);
          WaitForRead();
          ++reads_;
          trace::printf("MergeScan Execute: downward halfscan complete");
          PostHalfScan(static_cast<std::int32_t>(2 * scansDone_ + 2));
        } else {
          Merge(currentStep_);
        }
      }
      ++scansDone_;
    }
  }
  if (Terminated()) {
    state_ = RunTerminated;
    SetReturnValue(-1);
    trace::printf("MergeScan::Execute(): Run Aborted, exiting\n");
  } else {
    state_ = Idle;
    trace::printf("MergeScan::Execute(): About to PostMethod and exit\n");
    PostComplete();
  }
  RemoveRecovery();
  DumpSpectrum();
  trace::printf("MergeScan::Execute(): Exiting\n");
}

}  // namespace controller

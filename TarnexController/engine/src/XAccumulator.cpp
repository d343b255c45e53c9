/*
 * Accumulates a spectrum at a fixed detector energy, or with dithering at five neighbouring
 * positions visited in turn. The constructor derives the energy grid from the channel positions
 * and writes the resulting window back into the request; the other constructor rebuilds a run from
 * a recovery image and starts it paused. Run starts each read while the one before it is merged,
 * so position and merge step are always one read apart, which Pair encodes. Merging, counting and
 * the target test share lock_ with SetTarget.
 */
#include "engine/XAccumulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Assertion.h"
#include "controllercore/SpectrometerConfig.h"
#include "trace/Trace.h"

namespace controller {

namespace {

constexpr DWORD PausePollMs = 1000;
constexpr int SettlingReads = 3;
constexpr std::int32_t DitherPad = 2;
constexpr std::int32_t DitherPositions = 5;
constexpr ULONG DitherCycle = 10;

}  // namespace

XAccumulator::XAccumulator(AccumulationRequest& request) : XAccumulatorBase(request) {
  if (request.count < 0)
    throw std::invalid_argument("XAccumulator: read count " + std::to_string(request.count) + " out of range");
  const USHORT resolution = static_cast<USHORT>(request.resolution);
  const ChannelPositions pos(detectorCoefficients()[resolution % kResolutions], linearised_);
  if (linearised_) {
    stepsize_ = 0;
    // The widest channel sets the step, so no channel is wider than one point.
    for (int c = LowestChannel; c <= HighestChannel; ++c) stepsize_ = std::max(stepsize_, pos.width(c));
    CONTROLLER_ASSERTE(stepsize_ > 0, "stepsize>0");
  } else {
    stepsize_ = std::fabs(pos(1) - pos(0));
  }
  // Must come before the conversions to int32 below, which need a bounded value; the negated test
  // also refuses NaN.
  if (!(DetectorSpanInSteps(pos, stepsize_) <= MostSpectrumPoints))
    throw std::invalid_argument("XAccumulator: the detector spans over 65535 points of its channel width");
  // c and d are the first and last whole step inside the detector, counted from channel 0. Edges
  // at -63.4 and 64.3 steps give c = -63 and d = 63.
  const auto c = static_cast<std::int32_t>(std::ceil((pos(LowestChannel) - pos(0)) / stepsize_));
  const auto d = static_cast<std::int32_t>(std::floor((pos(HighestChannel + 1) - pos(0)) / stepsize_)) - 1;
  lowEnergy_ = c * stepsize_ + request.centerbe;
  if (request.correctionFlags & Dither) {
    pad_ = DitherPad;
    // Five positions shift the detector by four steps, so four points fewer are covered at all of
    // them: c = -63 and d = 63 give 123 points instead of 127, with steps 61 to 65 around the
    // undithered 63.
    npts_ = d - c - 3;
    highEnergy_ = (npts_ + 1) * stepsize_ + lowEnergy_;
    firstStep_ = -c - 2;
    lastStep_ = 2 - c;
  } else {
    npts_ = d - c + 1;
    highEnergy_ = (npts_ - 1) * stepsize_ + lowEnergy_;
    firstStep_ = lastStep_ = -c;
  }
  windowWidth_ = npts_ * stepsize_;
  // The caller gets the real window back; with dithering it begins two steps above lowEnergy_.
  request.lowbe = pad_ * stepsize_ + lowEnergy_;
  request.npts = npts_;
  request.ww = windowWidth_;
  readTarget_ = static_cast<ULONG>(request.count);
  BuildMergeTable(resolution);
  AllocateSpectrum();
  CONTROLLER_ASSERTE(spectrum_.size() > npts_, "SpectrumSize>npts");
  firstCentre_ = EnergyOfStep(firstStep_);
  currentStep_ = firstStep_;
  Start(Active);
}

XAccumulator::XAccumulator(const RecoveryImage& image) : XAccumulatorBase(image) {
  const auto* part = std::get_if<UnscannedRecovery>(&image.part);
  // Only the two layouts the other constructor makes are accepted: a pad of 0 or 2, and a single
  // step or five.
  if (!part || (part->pad != 0 && part->pad != DitherPad) ||
      (image.lastStep != image.firstStep && image.lastStep != image.firstStep + DitherPositions - 1))
    throw std::runtime_error(InvalidInputFile);
  trace::printf("XAccumulator::XAccumulator(TStream *istream)\n");
  readTarget_ = part->readTarget;
  firstCentre_ = part->firstCentre;
  pad_ = part->pad;
  CheckRebuiltGeometry(pad_);
  Start(Paused);
}

XAccumulator::~XAccumulator() { StopThread(); }

bool XAccumulator::SetTarget(LONG target) {
  // Zero is refused as well, so a running accumulation cannot be made endless here.
  if (target < 0 || static_cast<ULONG>(target) <= reads_) return false;
  Locked hold(lock_);
  // Repeated under the lock, because reads may have been counted while waiting for it.
  if (static_cast<ULONG>(target) <= reads_) return false;
  readTarget_ = static_cast<ULONG>(target);
  return true;
}

void XAccumulator::AddRecoveryPart(RecoveryImage& image) const {
  image.part = UnscannedRecovery{readTarget_, firstCentre_, pad_};
}

void XAccumulator::AfterMerge() {
  // A merge here concerns the whole spectrum, so once a range is pending there is nothing to
  // widen.
  if (pending_.empty()) lastMerged_ = pending_ = {0, npts_};
}

// Centre positions f … f+4 and back, each end held for two reads; a read is merged at
// the position of the read before it.
XAccumulator::DitherPair XAccumulator::Pair(ULONG reads) const {
  static constexpr DitherPair cycle[DitherCycle] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {4, 4},
                                                    {3, 4}, {2, 3}, {1, 2}, {0, 1}, {0, 0}};
  // With firstStep_ 61 and 12 reads the entry is 12 % 10 = 2: the next read starts at step 64 and
  // the finished one is merged at 63.
  const DitherPair& pair = cycle[reads % DitherCycle];
  return {firstStep_ + pair.position, firstStep_ + pair.merge};
}

void XAccumulator::Run() {
  trace::printf("XAccumulator::Execute(): lbe %g, step %g, npts %d", lowEnergy_, stepsize_, npts_);
  const bool dithering = IsDithering();
  if (!Terminated()) {
    if (dithering) {
      currentStep_ = Pair(reads_).merge;
      // Position of the read before this one. Adding 9 instead of subtracting 1 keeps the unsigned
      // count from wrapping at zero.
      currentCentre_ = EnergyOfStep(Pair(reads_ + DitherCycle - 1).position);
    } else {
      currentStep_ = firstStep_;
      currentCentre_ = EnergyOfStep(firstStep_);
    }
    // These reads are not counted; only the last one is used, as the first to be merged in the
    // loop below.
    for (int i = 0; i < SettlingReads; ++i) {
      StartReadAt(currentCentre_);
      WaitForRead();
    }
    const LONG every = spectrometerConfig().UnscannedRecoveryWriteEveryNReads;
    // A run that starts paused keeps 0 here, so its first pass after the pause writes the recovery
    // file.
    ULONG nextWrite = 0;
    if (every > 0 && state_ == Active) {
      nextWrite = reads_ + every;
      WriteRecovery();
    }
    while (!Terminated()) {
      if (PausePoll(PausePollMs)) continue;
      const DitherPair pair = Pair(reads_);
      StartReadAt(dithering ? EnergyOfStep(pair.position) : currentCentre_);
      if (every > 0 && reads_ >= nextWrite) {
        nextWrite = reads_ + every;
        WriteRecovery();
      }
      {
        Locked hold(lock_);
        Merge(dithering ? pair.merge : currentStep_);
        ++reads_;
        // A target of 0 means no limit. The read started above is still waited for after the last
        // merge, but it is not merged.
        if (readTarget_ != 0 && reads_ >= readTarget_) Terminate();
        if (dithering) {
          currentCentre_ = EnergyOfStep(pair.position);
          currentStep_ = pair.merge;
        }
      }
      WaitForRead();
    }
  }
  LONG s = state_;
  // Reaching the target also calls Terminate, so only the state tells an abort from a normal end.
  // The exchange loop never overwrites RunTerminated, even if another thread sets it meanwhile,
  // and leaves the former state in s.
  while (!state_.compare_exchange_weak(s, s != RunTerminated ? Idle : RunTerminated)) {}
  SetReturnValue(s != RunTerminated ? 0 : -1);
  DumpSpectrum();
  // Removed before completion is posted, so the recovery file is dealt with by the time the
  // handler runs.
  RemoveRecovery();
  if (s != RunTerminated) PostComplete();
  trace::printf("XAccumulator::Execute(): thread exiting %lu/%lu\n", static_cast<unsigned long>(reads_.load()),
                static_cast<unsigned long>(readTarget_.load()));
}

}  // namespace controller

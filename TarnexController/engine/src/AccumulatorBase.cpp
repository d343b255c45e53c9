/*
 * Carries out the shared part of an accumulation on a worker thread: it sets up the spectrum
 * buffer and merge table, wraps the detector's reads, adds completed reads to the spectrum and
 * saves or restores progress through a RecoveryImage. The thread stays suspended until Start
 * resumes it, and Execute then calls Run. Callers collect points through GetNewData and
 * GetSpectrum, which take lock_, while state_ carries pause, stop and failure between the threads.
 * BuildMergeTable comes before AllocateSpectrum, since the buffer size is derived from the table.
 */
#include "engine/AccumulatorBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/AnalyzerState.h"
#include "engine/Assertion.h"
#include "engine/DebugDump.h"
#include "HardwareSettings.h"
#include "controllercore/RecoveryPath.h"
#include "controllercore/SpectrometerConfig.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"

namespace controller {

namespace {

// Serves the Detector base before the image has been checked; the constructor body then applies
// the image's own resolution.
constexpr USHORT RebuildResolution = 3;

}  // namespace

std::filesystem::path RecoveryFilePath() {
  const char* configured = spectrometerConfig().recovery_file_path.data();
  return *configured ? std::filesystem::path(configured) : defaultRecoveryPath();
}

XAccumulatorBase::XAccumulatorBase(const AccumulationRequest& request)
    : Detector(static_cast<USHORT>(request.resolution)) {
  ApplyResolution(static_cast<USHORT>(request.resolution), false);
  state_ = Idle;
  linearised_ = (request.correctionFlags & HorizontalLinearisation) != 0;
  signature_ = (request.correctionFlags & SignatureCorrection) != 0;
}

XAccumulatorBase::XAccumulatorBase(const RecoveryImage& image) : Detector(RebuildResolution) {
  // Written as !(stepsize > 0) so that NaN is refused along with zero and negative steps; all this
  // happens before the stored resolution reaches the instrument.
  if (image.resolution < 0 || image.resolution > 4 || !(image.stepsize > 0) || !std::isfinite(image.stepsize) ||
      image.npts < 1)
    throw std::runtime_error(InvalidInputFile);
  ApplyResolution(static_cast<USHORT>(image.resolution), true);
  lowEnergy_ = image.lowEnergy;
  stepsize_ = image.stepsize;
  npts_ = image.npts;
  highEnergy_ = lowEnergy_ + npts_ * stepsize_;
  windowWidth_ = npts_ * stepsize_;
  reserved_ = image.reserved;
  linearised_ = image.linearised;
  signature_ = image.signature;
  gated_ = image.gated;
  reads_ = image.reads;
  firstStep_ = image.firstStep;
  lastStep_ = image.lastStep;
  table_.lowestOffset = image.lowestOffset;
  table_.highestOffset = image.highestOffset;
  lastMerged_ = {image.lastMergedLow, image.lastMergedHigh};
  currentStep_ = image.currentStep;
  table_.cells = image.cells;
  spectrum_ = SpectrumBuffer(image.spectrum, SpectrumBase());
  if (!image.hardwareSettings.empty()) hardwareSettings_ = image.hardwareSettings;
}

XAccumulatorBase::~XAccumulatorBase() { StopThread(); }

// Terminate comes before Resume so that a thread still suspended wakes only to end; without
// Resume, WaitFor would never return. Messages are processed last, when the worker can post no
// more.
void XAccumulatorBase::StopThread() {
  trace::printf("XAccumulatorBase::~XAccumulatorBase(): entry\n");
  Terminate();
  if (Suspended()) {
    state_ = RunTerminated;
    Resume();
  }
  WaitFor();
  trace::printf("XAccumulatorBase::~XAccumulatorBase(): Processing thread messages\n");
  ProcessMessages();
  trace::printf("XAccumulatorBase::~XAccumulatorBase(): Message processing complete -- destroying\n");
}

void XAccumulatorBase::BuildMergeTable(USHORT resolution) {
  const ChannelPositions positions(detectorCoefficients()[resolution % kResolutions], linearised_);
  table_ = ComputeMergeC(positions, stepsize_);
  DumpMergeTable(positions, table_, stepsize_, CurrentResolution());
}

void XAccumulatorBase::AllocateSpectrum() {
  spectrum_ = SpectrumBuffer(SpectrumSizeFor(table_, {firstStep_, lastStep_}), SpectrumBase());
}

void XAccumulatorBase::CheckRebuiltGeometry(std::int32_t pad) const {
  // Same sum as SpectrumSizeFor, but in 64 bits so that extreme values from a file can't wrap.
  // Offsets -5 to 5 with steps -3 to 10 give 5 + 10 + 4 + 3 + 5 = 27 elements.
  const std::int64_t size = std::int64_t{table_.highestOffset} + lastStep_ + 4 - firstStep_ - table_.lowestOffset;
  const bool cellsInside = std::all_of(table_.cells.begin(), table_.cells.end(), [&](const Cell& cell) {
    return cell.channel >= LowestChannel && cell.channel <= HighestChannel && cell.offset >= table_.lowestOffset &&
           cell.offset < table_.highestOffset;
  });
  const bool stepsInside = firstStep_ <= lastStep_ && currentStep_ >= firstStep_ && currentStep_ <= lastStep_;
  const bool pointsInside = pad >= 0 && std::int64_t{SpectrumBase()} + pad + npts_ <= spectrum_.size();
  if (!cellsInside || !stepsInside || !pointsInside || size != spectrum_.size() || table_.lowestOffset > 0)
    throw std::runtime_error(InvalidInputFile);
}

void XAccumulatorBase::Start(AccumulatorState state) {
  state_ = state;
  started_ = true;
  Resume();
}

// A thread resumed only to end (its constructor failed) runs no body.
void XAccumulatorBase::Execute() {
  if (!started_) return;
  try {
    // A ReadError leaves no text in failure_, while other standard exceptions keep their message
    // for Failure().
    Run();
  } catch (const ReadError&) { state_ = IOError; } catch (const std::exception& error) {
    failure_ = error.what();
    state_ = IOError;
  }
  if (state_ != IOError) return;
  SetReturnValue(-1);
  trace::printf("%s::Execute(): IO_ABORT", ClassName());
  PostMethod([this] {
    if (onFailure_) onFailure_(*this);
  });
}

std::optional<std::string> XAccumulatorBase::Failure() const {
  Locked hold(lock_);
  return failure_;
}

void XAccumulatorBase::StopAccumulation() {
  Terminate();
  state_.exchange(RunTerminated);
}

IndexRange XAccumulatorBase::GetLastMergedRange() {
  Locked hold(lock_);
  return lastMerged_;
}

// pending_ is half open, and what doesn't fit stays for the next call. With pending 10 to 30 and a
// capacity of 8, points 10 to 17 are copied, buffer[0] holds point 17, and 18 to 30 remains.
IndexRange XAccumulatorBase::GetNewData(std::int32_t* buffer, std::int32_t capacity) {
  Locked hold(lock_);
  if (pending_.empty()) return pending_;
  const std::int32_t n = std::clamp(pending_.high - pending_.low, 0, std::max(capacity, 0));
  spectrum_.copyDescending(buffer, Pad() + pending_.low, n);
  const IndexRange copied{pending_.low, pending_.low + n};
  pending_.low = copied.high;
  if (pending_.empty()) pending_ = {};
  return NewDataPair(copied);
}

void XAccumulatorBase::SetPaused(LONG state) {
  Locked hold(lock_);
  // Swapping only from the opposite state keeps a late pause or resume from overwriting
  // RunTerminated or IOError.
  LONG expected = state == Paused ? Active : Paused;
  if (state == Paused || state == Active) state_.compare_exchange_strong(expected, state);
}

// A count below npts_ gives the lowest points, in reverse: 10 of 100 yields points 9 down to 0.
std::int32_t XAccumulatorBase::GetSpectrum(std::int32_t* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  Locked hold(lock_);
  const std::int32_t copied = std::min(count, npts_);
  spectrum_.copyDescending(buffer, Pad(), copied);
  return copied;
}

void XAccumulatorBase::DumpSpectrum() {
  std::FILE* file = createDebugDump("spectrum.txt");
  if (!file) file = std::tmpfile();
  if (!file) return;
  std::fprintf(file, "Unscanned data\nLowBE\t%lf\tstepsize\t%lf\n", lowEnergy_, stepsize_);
  std::fputs("Index\tCounts\n", file);
  const auto& values = spectrum_.values();
  for (std::int32_t i = 0; i < spectrum_.size(); ++i) {
    // Turns an element into a point number: with a base of 7 and 100 points, element 3 is -4 (low
    // pad) and element 107 is 100 (high pad).
    const std::int32_t index = i - SpectrumBase();
    std::fprintf(file, "%d\t%ld%s", i, static_cast<long>(values[i]),
                 index < 0        ? "\tlowpad\n"
                 : index >= npts_ ? "\thighpad\n"
                                  : "\n");
  }
  std::fclose(file);
}

// Must stay in step with the constructor that takes an image; the hardware settings are added by
// WriteRecovery.
RecoveryImage XAccumulatorBase::RecoveryBase() const {
  RecoveryImage image;
  image.resolution = CurrentResolution();
  image.lowEnergy = lowEnergy_;
  image.stepsize = stepsize_;
  image.npts = npts_;
  image.reserved = reserved_;
  image.linearised = linearised_;
  image.signature = signature_;
  image.gated = gated_;
  image.reads = reads_;
  image.firstStep = firstStep_;
  image.lastStep = lastStep_;
  image.lowestOffset = table_.lowestOffset;
  image.highestOffset = table_.highestOffset;
  image.lastMergedLow = lastMerged_.low;
  image.lastMergedHigh = lastMerged_.high;
  image.currentStep = currentStep_;
  image.cells = table_.cells;
  image.spectrum = spectrum_.values();
  return image;
}

void XAccumulatorBase::WriteRecovery() {
  RecoveryImage image = RecoveryBase();
  image.hardwareSettings = HardwareSettingsText(*this);
  AddRecoveryPart(image);
  WriteRecoveryFile(RecoveryFilePath(), image);
  // Set only after the write returns, so RemoveRecovery deletes a file only if this object wrote
  // it.
  recoveryWritten_ = true;
}

void XAccumulatorBase::RemoveRecovery() {
  if (recoveryWritten_) RemoveRecoveryFile(RecoveryFilePath());
}

std::int32_t XAccumulatorBase::EnergyToIndex(double energy) const {
  // The cast truncates towards zero: from 100 in steps of 0.5, 101.9 gives 3 and 99.8 gives 0, not
  // -1.
  return static_cast<std::int32_t>((energy - lowEnergy_) / stepsize_);
}

void XAccumulatorBase::SetHardwareFromStringList() {
  if (!hardwareSettings_) throw std::runtime_error("SetHardwareFromStringList: no string list");
  ApplyHardwareSettings(*this, *hardwareSettings_);
}

void XAccumulatorBase::Merge(std::int32_t step) {
  MergeRead(table_, CompletedRead().data, ConfiguredMergeOptions(gated_, signature_), spectrum_, step);
  AfterMerge();
}

void XAccumulatorBase::StartReadAt(double energy) {
  if (StartRead(energy, current_) == ReadFailed) throw ReadError{};
}

void XAccumulatorBase::WaitForRead() {
  if (WaitRead() == ReadFailed) throw ReadError{};
}

bool XAccumulatorBase::PausePoll(DWORD milliseconds) {
  {
    // The lock is dropped before the sleep so that SetPaused can get in meanwhile; true tells the
    // caller to poll again.
    Locked hold(lock_);
    if (state_ != Paused) return false;
  }
  Sleep(milliseconds);
  return true;
}

void XAccumulatorBase::PostComplete() {
  PostMethod([this] {
    if (onComplete_) onComplete_(*this);
  });
}

}  // namespace controller

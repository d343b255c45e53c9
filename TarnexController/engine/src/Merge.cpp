/*
 * Spreads the counts of each detector channel over the evenly spaced spectrum steps that the
 * channel covers. ComputeMergeC turns the channel boundaries into weighted cells for a given step
 * size; MergeRead then adds a read by shifting those cells by its step index. SpectrumBaseFor and
 * SpectrumSizeFor lay out a buffer in which the cells of each scanned step fit, and SpectrumBuffer
 * turns indices, which may be negative, into elements.
 */
#include "engine/Merge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/Assertion.h"
#include "engine/DebugDump.h"
#include "controllercore/SpectrometerConfig.h"

namespace controller {

double DetectorSpanInSteps(const ChannelPositions& pos, double stepsize) {
  double lowest = pos(LowestChannel), highest = lowest;
  for (int boundary = LowestChannel + 1; boundary <= HighestChannel + 1; ++boundary) {
    // NaN is passed on so that ComputeMergeC, which tests with a negated <=, refuses it.
    if (std::isnan(pos(boundary))) return pos(boundary);
    lowest = std::min(lowest, pos(boundary));
    highest = std::max(highest, pos(boundary));
  }
  return (highest - lowest) / stepsize;
}

MergeTable ComputeMergeC(const ChannelPositions& pos, double stepsize) {
  const double dbe = stepsize;
  CONTROLLER_ASSERTE(dbe > 0, "dbe>0");
  // Each channel adds a cell more than the steps it spans.
  if (!(DetectorSpanInSteps(pos, dbe) <= MostSpectrumPoints))
    throw std::length_error("Detector ComputeMergeC: the detector spans over 65535 points");
  MergeTable table;
  table.cells.reserve(256);
  // hi is carried over as the next channel's lo, so neighbouring channels share one boundary
  // without gap or overlap.
  double hi = pos(LowestChannel) / dbe;
  for (int c = LowestChannel; c <= HighestChannel; ++c) {
    double lo = hi;
    hi = pos(c + 1) / dbe;
    const double ichw = hi - lo;
    if (!(ichw > 0)) throw std::runtime_error("Detector ComputeMergeC: ichw < 0");
    while (lo < hi) {
      // Each turn takes the part up to the next whole step. A channel from 1.5 to 3.25 gives
      // weights 0.5, 1 and 0.25 over 1.75 at offsets 1, 2 and 3, adding up to 1, so no counts are
      // lost.
      const double f = std::floor(lo);
      const double next = std::min(f + 1, hi);
      const double weight = (next - lo) / ichw;
      if (weight > 0) table.cells.push_back({weight, weight == 1.0, c, static_cast<std::int32_t>(f)});
      lo = next;
    }
  }
  table.lowestOffset = static_cast<std::int32_t>(std::floor(pos(LowestChannel) / dbe));
  table.highestOffset = static_cast<std::int32_t>(std::ceil(pos(HighestChannel + 1) / dbe));
  return table;
}

StepRange ScannedSteps(const ChannelPositions& pos, double ww, double stepsize) {
  // Takes in each step at which part of the detector reaches the window. Boundaries from -2.2 to
  // 2.2, a window of 10 and steps of 0.5 give -4 to 24.
  return {static_cast<std::int32_t>(std::ceil(-pos(HighestChannel + 1) / stepsize)),
          static_cast<std::int32_t>(std::floor((ww - pos(LowestChannel)) / stepsize))};
}

std::int32_t SpectrumBaseFor(const MergeTable& table, const StepRange& steps) {
  // Puts the lowest cell of the first step at element 2. With offsets -3 to 4 and steps -2 to 10
  // the base is 7 and the size 23; the last cell lands on element 20, so two elements stay free at
  // either end.
  return 2 - table.lowestOffset - steps.first;
}

std::int32_t SpectrumSizeFor(const MergeTable& table, const StepRange& steps) {
  return table.highestOffset + steps.last + 4 - steps.first - table.lowestOffset;
}

MergeOptions ConfiguredMergeOptions(bool gated, bool signature) {
  const SpectrometerConfig& config = spectrometerConfig();
  return {gated, {config.DetectorGateLeft, config.DetectorGateRight}, signature ? &config.detector_signature : nullptr};
}

void SpectrumBuffer::add(std::int32_t index, double value) {
  const std::int32_t element = index + base_;
  const bool above = element >= 0;
  const bool below = element < size();
  CONTROLLER_ASSERTE(above, "v >= spectrum");
  CONTROLLER_ASSERTE(below, "v < &spectrum[SpectrumSize]");
  if (above && below) values_[element] += value;
}

double* SpectrumBuffer::elements(std::int32_t first, std::int32_t end) {
  // 64 bits keep a large index from wrapping; the range is half open, and null means that it is
  // reversed or partly outside the buffer.
  const std::int64_t from = std::int64_t{first} + base_;
  if (from < 0 || first > end || from + (std::int64_t{end} - first) > size()) return nullptr;
  return values_.data() + from;
}

void SpectrumBuffer::copyDescending(std::int32_t* buffer, std::int32_t from, std::int32_t count) const {
  for (std::int32_t k = 0; k < count; ++k) buffer[k] = static_cast<std::int32_t>(value(from + count - 1 - k));
}

namespace {

void applyGate(const DetectorGate& gate, std::uint16_t (&counts)[kDetectorChannels]) {
  const int left = std::clamp(gate.left, 0, kDetectorChannels);
  const int right = std::clamp(gate.right, 0, kDetectorChannels);
  // A left gate of 10 clears counts 0 to 9 and a right gate of 90 clears those from 90 up, in the
  // read itself.
  std::fill(counts, counts + left, 0);
  std::fill(counts + right, counts + kDetectorChannels, 0);
}

}  // namespace

namespace {

// A cell's share of the read, with or without the channel's signature factor.
template <bool Signature>
double share(const Cell& cell, const std::uint16_t (&counts)[kDetectorChannels], const DetectorSignature* signature) {
  const double n = counts[cell.channel - LowestChannel];
  if constexpr (Signature) {
    const double s = (*signature)[cell.channel - LowestChannel];
    return cell.whole ? n * s : (cell.weight * s) * n;
  } else {
    return cell.whole ? n : n * cell.weight;
  }
}

template <bool Signature>
void mergeCells(const MergeTable& table, const std::uint16_t (&counts)[kDetectorChannels],
                const DetectorSignature* signature, SpectrumBuffer& spectrum, std::int32_t stepIndex) {
  // Checked once for the whole table; cell by cell only when part of it falls outside.
  if (double* cells = spectrum.elements(stepIndex + table.lowestOffset, stepIndex + table.highestOffset)) {
    // Offsets are rebased without a check, so each cell has to lie between lowestOffset and
    // highestOffset; CheckRebuiltGeometry tests this for a table taken from a recovery image.
    for (const Cell& cell : table.cells)
      cells[cell.offset - table.lowestOffset] += share<Signature>(cell, counts, signature);
    return;
  }
  for (const Cell& cell : table.cells) spectrum.add(stepIndex + cell.offset, share<Signature>(cell, counts, signature));
}

}  // namespace

void MergeRead(const MergeTable& table, std::uint16_t (&counts)[kDetectorChannels], const MergeOptions& options,
               SpectrumBuffer& spectrum, std::int32_t stepIndex) {
  if (options.gated) applyGate(options.gate, counts);
  if (options.signature)
    mergeCells<true>(table, counts, options.signature, spectrum, stepIndex);
  else
    mergeCells<false>(table, counts, nullptr, spectrum, stepIndex);
}

void DumpMergeTable(const ChannelPositions& pos, const MergeTable& table, double stepsize, int resolution) {
  if (std::FILE* det = createDebugDump("Det.txt")) {
    // The resolution index is printed counting from 1.
    std::fprintf(det, "Detector channels\nResolution\t%ld\n", static_cast<long>(resolution + 1));
    for (int b = LowestChannel; b <= HighestChannel; ++b) std::fprintf(det, "%d\t%lf\t%lf\n", b, pos(b), pos.width(b));
    std::fclose(det);
  }
  if (std::FILE* merge = createDebugDump("merge.txt")) {
    std::fprintf(merge, "Merge Cells, spectrum ch width\t%lf\n", stepsize);
    std::fputs("DetCh\tSpCh\twt\n", merge);
    for (const Cell& cell : table.cells)
      std::fprintf(merge, "%d\t%d\t%lf\t%s\n", cell.channel, cell.offset, cell.weight, cell.whole ? "true" : "false");
    std::fclose(merge);
  }
}

}  // namespace controller

#pragma once
// The merge of detector reads into spectrum cells: a table, built once per
// accumulation, of the spectrum cells each of the 128 detector channels overlaps and
// by which fraction of its width, and the walk over it that adds one read.
#include <array>
#include <cstdint>
#include <vector>

#include "controllercore/DetectorCoefficients.h"

namespace controller {

// The widest spectrum a merge builds, in points.
constexpr std::int32_t MostSpectrumPoints = 65535;

constexpr int LowestChannel = -kDetectorChannels / 2;
constexpr int HighestChannel = kDetectorChannels / 2 - 1;

// Signature factor per channel; element c + 64 for channel c.
using DetectorSignature = std::array<double, kDetectorChannels>;

// Position in eV, relative to the analyzer centre, of channel boundary b (−64 … 64;
// boundary b is the low edge of channel b), by the coefficients of one resolution.
class ChannelPositions {
 public:
  ChannelPositions(const CoefficientSet& coefficients, bool linearised) : table_{coefficients}, hlin_(linearised) {}

  double operator()(int boundary) const { return ChannelEnergy(table_, boundary, 0.0, 0, hlin_); }
  // Width of channel c, clamped into −64 … 63.
  double width(int channel) const { return ChannelWidth(table_, channel, 0, hlin_); }

 private:
  CoefficientTable table_;
  bool hlin_;
};

struct Cell {
  double weight;  // of the channel's width inside the cell, 0 < weight ≤ 1
  bool whole;     // weight == 1
  std::int32_t channel;
  std::int32_t offset;  // spectrum cell relative to the centre's
};

struct MergeTable {
  std::vector<Cell> cells;  // by channel, then offset, ascending
  // Every cell's offset lies in lowestOffset … highestOffset − 1.
  std::int32_t lowestOffset = 0;
  std::int32_t highestOffset = 0;
};

// How many steps of `stepsize` lie between the detector's lowest and highest channel
// boundary; not a number when either is not.
double DetectorSpanInSteps(const ChannelPositions& positions, double stepsize);

// Raises "Detector ComputeMergeC: ichw < 0" for a channel of no or negative width and, before
// building anything, "Detector ComputeMergeC: the detector spans over 65535 points" for a
// detector wider than MostSpectrumPoints steps.
MergeTable ComputeMergeC(const ChannelPositions& positions, double stepsize);

// Detector channel indexes 0 … 127 outside left … right − 1 count nothing; the bounds
// are clamped to the detector.
struct DetectorGate {
  int left = 0;
  int right = kDetectorChannels;
};

// A pair of spectrum indexes; empty when both are equal.
struct IndexRange {
  std::int32_t low = 0;
  std::int32_t high = 0;
  bool empty() const { return low == high; }
};

// The steps of the analyzer centre, from the lowest to the highest.
struct StepRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

// A scan over a window of width ww: from the first step whose read reaches the window's low
// edge to the last whose read reaches its high edge.
StepRange ScannedSteps(const ChannelPositions& positions, double ww, double stepsize);

// The accumulated spectrum with its guard cells: spectrum index i is element i + base.
class SpectrumBuffer {
 public:
  SpectrumBuffer() = default;
  SpectrumBuffer(std::int32_t size, std::int32_t base) : values_(size), base_(base) {}
  SpectrumBuffer(std::vector<double> values, std::int32_t base) : values_(std::move(values)), base_(base) {}

  std::int32_t size() const { return static_cast<std::int32_t>(values_.size()); }
  std::int32_t base() const { return base_; }
  // Checked: an index outside the buffer fails the consistency check and adds nothing.
  void add(std::int32_t index, double value);
  // The elements of spectrum indexes first … end − 1, or null unless they all lie inside.
  double* elements(std::int32_t first, std::int32_t end);
  double value(std::int32_t index) const { return values_[index + base_]; }
  // Spectrum indexes from … from + count − 1, highest first, truncated toward zero.
  void copyDescending(std::int32_t* buffer, std::int32_t from, std::int32_t count) const;
  const std::vector<double>& values() const { return values_; }

 private:
  std::vector<double> values_;
  std::int32_t base_ = 0;
};

// The buffer for steps first … last of `table`: every cell of every step falls inside, with
// two guard elements at each end that no step reaches.
std::int32_t SpectrumBaseFor(const MergeTable& table, const StepRange& steps);
std::int32_t SpectrumSizeFor(const MergeTable& table, const StepRange& steps);

// How a read is merged: the gate applies when `gated`, the signature when given.
struct MergeOptions {
  bool gated = true;
  DetectorGate gate;
  const DetectorSignature* signature = nullptr;
};

// The configuration's gate and, when `signature`, its detector signature.
MergeOptions ConfiguredMergeOptions(bool gated, bool signature);

// Adds the read's counts (gated in place) into the spectrum at step index + offset of each cell.
void MergeRead(const MergeTable& table, std::uint16_t (&counts)[kDetectorChannels], const MergeOptions& options,
               SpectrumBuffer& spectrum, std::int32_t stepIndex);

// The debug dumps "Det.txt" and "merge.txt" of a table build.
void DumpMergeTable(const ChannelPositions& positions, const MergeTable& table, double stepsize, int resolution);

}  // namespace controller

#pragma once
// The counts of one spectrum on its binding-energy grid, with the energy shifts
// and the display transform of its dataset.
#include <cstdint>
#include <string>
#include <vector>

namespace spectrel {

struct SpectrumData {
  std::vector<std::int32_t> Counts;  // index 0 holds the highest binding energy
  double LowBe = 0.0;                // binding energy of the last index, eV
  double DBe = 1.0;                  // step, eV; its sign is ignored by the conversions
  double BEShift = 0.0;
  double XShift = 0.0;
  double YOffset = 0.0;
  double YScale = 1.0;
  std::string History;

  std::int32_t Npts() const { return static_cast<std::int32_t>(Counts.size()); }

  double BeOfIndex(std::int64_t index) const;
  // Nearest index of an energy; not clamped to the grid.
  std::int64_t IndexOfBe(double be) const;
  // With BEShift applied.
  double SBEofIndex(std::int64_t index) const { return BeOfIndex(index) + BEShift; }
  std::int64_t SIndexofBE(double be) const { return IndexOfBe(be - BEShift); }
  // With BEShift and XShift applied.
  double TBEofIndex(std::int64_t index) const { return BeOfIndex(index) + BEShift + XShift; }
  std::int64_t TIndexofBE(double be) const { return IndexOfBe(be - (XShift + BEShift)); }
  // The count at index through the display transform, truncated toward zero.
  std::int32_t TDPoint(std::size_t index) const;
};

}  // namespace spectrel

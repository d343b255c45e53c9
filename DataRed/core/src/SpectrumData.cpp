/*
 * Converts between channel index and binding energy, index 0 being the highest, and applies offset
 * and scale to counts.
 */
#include "spectrelcore/SpectrumData.h"

#include "spectrelcore/CountConversion.h"

#include <cmath>

namespace spectrel {

double SpectrumData::BeOfIndex(std::int64_t index) const {
  return LowBe + static_cast<double>(Npts() - 1 - index) * std::fabs(DBe);
}

// The added 0.5 picks the nearest channel: with LowBe 100, step 0.5 and 11 points, 102 gives 10 -
// 4 = 6.
std::int64_t SpectrumData::IndexOfBe(double be) const {
  return (Npts() - 1) - TruncateToIndex((be - LowBe) / std::fabs(DBe) + 0.5);
}

std::int32_t SpectrumData::TDPoint(std::size_t index) const {
  return TruncateToCount((Counts[index] + YOffset) * YScale);
}

}  // namespace spectrel

/*
 * Converts a font's point size to a negative pixel height and back: 12 points gives -16.
 */
#include <cmath>
#include <cstdlib>

#include "chart/Style.h"

namespace chart {

namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;
}

int ChartFont::height() const { return -static_cast<int>(std::lround(size * kPixelsPerPoint)); }

void ChartFont::setHeight(int pixels) { size = static_cast<int>(std::lround(std::abs(pixels) / kPixelsPerPoint)); }

}  // namespace chart

#pragma once
// Smoothing of spectra: a triangular moving average and a Savitzky-Golay
// polynomial smooth. A neighbour beyond either end of the counts is replaced by
// the centre value.
#include "spectrelcore/SpectrumData.h"

#include <cstdint>
#include <span>
#include <vector>

namespace spectrel {

constexpr std::int32_t SmthNormal = 0;
constexpr std::int32_t SmthSavitskyGolay = 1;

// A copy of self with smoothed counts; numPoints is the half-width of the window.
SpectrumData Smooth(const SpectrumData& self, std::int32_t type, std::int32_t numPoints);

// Window 2e+1 with weights falling from e+1 at the centre to 1 at the ends,
// divided by (e+1)^2 and rounded.
std::vector<std::int32_t> TriangularSmooth(std::span<const std::int32_t> counts, std::int64_t window);
// Sum over k = -m..m of k^power.
double PowerSum(std::int32_t m, std::int32_t power);
// The least-squares weights c[-m..m] for the centre of a window of 2m+1 points.
std::vector<double> GenerateSVG_Vector(std::int32_t m, std::int32_t order);
// Weighted sums of the counts, truncated toward zero.
std::vector<std::int32_t> ApplySymmetricFilter(std::span<const std::int32_t> counts,
                                               std::span<const double> coefficients);

}  // namespace spectrel

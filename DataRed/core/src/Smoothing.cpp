/*
 * Smooths spectra either with a triangular window in exact integer arithmetic or with a polynomial
 * least-squares filter. Smooth checks the arguments, picks the method, copies the remaining
 * spectrum fields and extends the history text. Both filters write to a new array, so smoothed
 * values never feed back, and both replace a neighbour beyond the ends with the centre count.
 */
#include "spectrelcore/Smoothing.h"

#include "spectrelcore/CountConversion.h"
#include "spectrelcore/SpectrelError.h"
#include "spectrelcore/functions.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace spectrel {
namespace {

constexpr std::int32_t savitzkyGolayOrder = 4;

// Wide enough for any weighted window of 32-bit counts.
using WideSum = __int128;

}  // namespace

SpectrumData Smooth(const SpectrumData& self, std::int32_t type, std::int32_t numPoints) {
  if ((type != SmthNormal && type != SmthSavitskyGolay) || numPoints < 0)
    throw SpectrelArgumentError("Smooth: invalid smoothing type or width");

  SpectrumData result = self;
  if (type == SmthNormal) {
    // The width is a half width, so 2 points mean a window of 5. Widening to 64 bits first keeps
    // the doubling from overflowing.
    result.Counts = TriangularSmooth(self.Counts, 2 * static_cast<std::int64_t>(numPoints) + 1);
    result.History = "Smoothed(" + self.History + ", " + std::to_string(numPoints) + " point)";
    return result;
  }

  const std::int32_t halfWidth = std::max(numPoints, 2);
  result.Counts = ApplySymmetricFilter(self.Counts, GenerateSVG_Vector(halfWidth, savitzkyGolayOrder));
  result.History = "PolynomialSmoothed(" + self.History + ", " + std::to_string(halfWidth) + " pt interval, " +
                   std::to_string(savitzkyGolayOrder) + " order)";
  return result;
}

std::vector<std::int32_t> TriangularSmooth(std::span<const std::int32_t> counts, std::int64_t window) {
  const std::int64_t n = static_cast<std::int64_t>(counts.size());
  const std::int64_t e = (window - 1) / 2;
  // The weights add up to this: a window of 5 has e = 2 and weights 1, 2, 3, 2, 1, which sum to 9.
  const WideSum norm = static_cast<WideSum>(e + 1) * (e + 1);
  std::vector<std::int32_t> smoothed(counts.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int32_t centre = counts[static_cast<std::size_t>(i)];
    WideSum sum = centre;
    for (std::int64_t k = e; k >= 1; --k) {
      const std::int64_t weight = e + 1 - k;
      const std::int32_t hi = i + k < n ? counts[static_cast<std::size_t>(i + k)] : centre;
      const std::int32_t lo = i - k >= 0 ? counts[static_cast<std::size_t>(i - k)] : centre;
      // Adding the centre once per step builds its weight of e + 1. Counts 0, 9, 0 with a window
      // of 3 give a sum of 18 over 4, and 4.5 rounds to 5.
      sum += (static_cast<WideSum>(hi) + lo) * weight + centre;
    }
    // trunc(sum / norm + 0.5), exactly: integer division truncates toward zero.
    smoothed[static_cast<std::size_t>(i)] = SaturateToCount(static_cast<std::int64_t>((2 * sum + norm) / (2 * norm)));
  }
  return smoothed;
}

// Sum of k to the given power for k from -m to m. Odd powers cancel to zero; m = 2 and power 2
// give 10.
double PowerSum(std::int32_t m, std::int32_t power) {
  if (power == 0) return 2.0 * m + 1.0;
  double sum = 0.0;
  for (std::int32_t k = 1; k <= m; ++k)
    sum += std::pow(static_cast<double>(k), power) + std::pow(static_cast<double>(-k), power);
  return sum;
}

// Builds the weights that yield the value at the centre of a least-squares polynomial fitted to 2m
// + 1 points. Requires order >= 2 and m >= order, and throws if the matrix cannot be inverted.
std::vector<double> GenerateSVG_Vector(std::int32_t m, std::int32_t order) {
  if (m < order || order < 2) throw SpectrelError("GenerateSVG_Vector: invalid arguments");
  const std::size_t size = static_cast<std::size_t>(order) + 1;
  mathlib::Matrix sums(size, size);
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j < size; ++j) sums[i][j] = PowerSum(m, static_cast<std::int32_t>(i + j));
  const std::optional<mathlib::Matrix> inverse = mathlib::mxinv(sums);
  if (!inverse) throw SpectrelError(std::string("GenerateSVG_Vector: ") + mathlib::message(mathlib::last_error()));

  // The first row of the inverse gives the constant term of the fit, which is the polynomial's
  // value at k = 0. The weights therefore sum to one, apart from rounding.
  const double* firstRow = (*inverse)[0];
  std::vector<double> weights;
  weights.reserve(2 * static_cast<std::size_t>(m) + 1);
  for (std::int64_t k = -m; k <= m; ++k) {
    double weight = 0.0;
    double kPower = 1.0;
    for (std::size_t p = 0; p < size; ++p) {
      weight += firstRow[p] * kPower;
      kPower *= static_cast<double>(k);
    }
    weights.push_back(weight);
  }
  return weights;
}

// Reads only the centre and upper half of the coefficients and uses them for both sides, so they
// must be symmetric and odd in number.
std::vector<std::int32_t> ApplySymmetricFilter(std::span<const std::int32_t> counts,
                                               std::span<const double> coefficients) {
  const std::int64_t n = static_cast<std::int64_t>(counts.size());
  const std::int64_t g = static_cast<std::int64_t>(coefficients.size() / 2);
  std::vector<std::int32_t> filtered(counts.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int32_t centre = counts[static_cast<std::size_t>(i)];
    double sum = coefficients[static_cast<std::size_t>(g)] * centre;
    for (std::int64_t k = g; k >= 1; --k) {
      const std::int32_t hi = i + k < n ? counts[static_cast<std::size_t>(i + k)] : centre;
      const std::int32_t lo = i - k >= 0 ? counts[static_cast<std::size_t>(i - k)] : centre;
      sum += coefficients[static_cast<std::size_t>(g + k)] * (static_cast<double>(hi) + lo);
    }
    filtered[static_cast<std::size_t>(i)] = TruncateToCount(sum);
  }
  return filtered;
}

}  // namespace spectrel

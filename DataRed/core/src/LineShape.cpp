#include "LineShape.h"

#include "spectrelcore/PeakModel.h"
#include "spectrelcore/VectorExp.h"

#include <algorithm>
#include <cmath>

namespace PKFIT {

namespace {

// Beyond this many Gaussian widths f from the mean the Gaussian part is below 1e-18 of the height.
constexpr double kGaussianReach = 6.5;

// The grid points i (x0 + i * step) from the lowest to the highest energy, as a half-open range.
struct PointRange {
  std::int32_t begin;
  std::int32_t end;
};

[[gnu::always_inline]] inline PointRange PointsBetween(double low, double high, double x0, double step,
                                                       std::int32_t n) {
  const double a = (low - x0) / step;
  const double b = (high - x0) / step;
  if (!std::isfinite(a) || !std::isfinite(b)) return {0, n};
  const double first = std::clamp(std::ceil(std::min(a, b)), 0.0, static_cast<double>(n));
  const double last = std::clamp(std::floor(std::max(a, b)) + 1.0, first, static_cast<double>(n));
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

// count rounded up to whole vectors of the widest build.
constexpr std::int32_t WholeVectors(std::int32_t count) { return (count + 7) / 8 * 8; }

// The Lorentzian part at energy x.
inline double LorentzianAt(const LineShape& shape, double x) {
  const double d = x - shape.mean;
  return shape.lorentzHeight / (1.0 + shape.lorentzScale * d * d);
}

// The Lorentzian part at count points, the two halves side by side so that one division serves a point of each:
// 1/a = b / (a b), within two units in the last place. A denominator is capped so that two of them multiply to a
// finite number; a capped point's Lorentzian part is below 1e-150 of the height. Adds to the envelope when given.
SPECTREL_WIDE_VECTORS void PutLorentzians(const LineShape& shape, const double* __restrict x, std::int32_t count,
                                          double* __restrict y, double* __restrict envelope) {
  const auto denominator = [&shape](double energy) {
    constexpr double kCap = 1e150;
    const double d = energy - shape.mean;
    const double q = 1.0 + shape.lorentzScale * d * d;
    return q > kCap ? kCap : q;
  };
  const std::int32_t half = count / 2;
  if (envelope != nullptr) {
    for (std::int32_t i = 0; i < half; ++i) {
      const double low = denominator(x[i]);
      const double high = denominator(x[i + half]);
      const double t = shape.lorentzHeight / (low * high);
      y[i] = high * t;
      envelope[i] += high * t;
      y[i + half] = low * t;
      envelope[i + half] += low * t;
    }
  } else {
    for (std::int32_t i = 0; i < half; ++i) {
      const double low = denominator(x[i]);
      const double high = denominator(x[i + half]);
      const double t = shape.lorentzHeight / (low * high);
      y[i] = high * t;
      y[i + half] = low * t;
    }
  }
  if (count % 2 == 0) return;
  y[count - 1] = LorentzianAt(shape, x[count - 1]);
  if (envelope != nullptr) envelope[count - 1] += y[count - 1];
}

// Stores a point's value, and adds it to the envelope when there is one.
template <bool kAdding>
[[gnu::always_inline]] inline void Put(double value, std::int32_t i, double* y, double* envelope) {
  y[i] = value;
  if constexpr (kAdding) envelope[i] += value;
}

// The points where the Gaussian part is above 1e-18 of its height: within kGaussianReach of the mean in u, the
// distance over the local scale (d a / W + 1) f. With asymmetry, u tends to W / (a f) far below the mean; where
// that limit lies within the reach, the Gaussian part never dies away there and the whole region counts.
[[gnu::always_inline]] inline PointRange GaussianReach(const LineShape& shape, double x0, double step, std::int32_t n) {
  const double reach = kGaussianReach * shape.f;
  if (shape.skew == 0.0) return PointsBetween(shape.mean - reach, shape.mean + reach, x0, step, n);
  const double bend = reach * shape.skew;
  if (!(shape.f > 0.0 && bend > 0.0 && bend < 1.0)) return {0, n};
  return PointsBetween(shape.mean - reach / (1.0 + bend), shape.mean + reach / (1.0 - bend), x0, step, n);
}

// The line shape at the grid points: the Lorentzian part over the region, the Gaussian part added in the same
// pass where it counts.
template <bool kAdding>
[[gnu::always_inline]] inline void SampleLineShapeOn(const LineShape& shape, const Grid& grid, double* y,
                                                     double* envelope) {
  const auto [m, gaussHeight, lorentzHeight, f, lorentzScale, skew] = shape;
  const auto [x, x0, step, n] = grid;
  if (gaussHeight == 0.0) {
    PutLorentzians(shape, x, n, y, envelope);
    return;
  }
  const PointRange near = GaussianReach(shape, x0, step, n);
  // The middle pass runs in whole vectors; the Gaussian part is added only within the reach.
  const std::int32_t middleBegin = near.begin / 8 * 8;
  const std::int32_t middleEnd = std::min(middleBegin + WholeVectors(near.end - middleBegin), n);
  PutLorentzians(shape, x, middleBegin, y, envelope);
  if (skew == 0.0) {
    const double inverseF = 1.0 / f;
    for (std::int32_t i = middleBegin; i < middleEnd; ++i) {
      const double u = (x[i] - m) * inverseF;
      const double gaussian = gaussHeight * spectrel::ExpOfNonPositive(-u * u);
      const double lorentzian = LorentzianAt(shape, x[i]);
      Put<kAdding>(i >= near.begin && i < near.end ? lorentzian + gaussian : lorentzian, i, y, envelope);
    }
  } else {
    // Where the scale is zero the Gaussian part has died away; beyond it the formula holds as it stands.
    for (std::int32_t i = middleBegin; i < middleEnd; ++i) {
      const double d = x[i] - m;
      const double scale = (d * skew + 1.0) * f;
      const double u = d / scale;
      const double lorentzian = LorentzianAt(shape, x[i]);
      const bool counts = scale != 0.0 && i >= near.begin && i < near.end;
      Put<kAdding>(counts ? lorentzian + gaussHeight * spectrel::ExpOfNonPositive(-u * u) : lorentzian, i, y, envelope);
    }
  }
  PutLorentzians(shape, x + middleEnd, n - middleEnd, y + middleEnd, kAdding ? envelope + middleEnd : nullptr);
}

}  // namespace

SPECTREL_WIDE_VECTORS void AddProfile(const double* profile, std::int32_t n, double* envelope) {
  for (std::int32_t i = 0; i < n; ++i) envelope[i] += profile[i];
}

SPECTREL_WIDE_VECTORS void SampleLineShape(const LineShape& shape, const Grid& grid, double* y) {
  SampleLineShapeOn<false>(shape, grid, y, nullptr);
}

SPECTREL_WIDE_VECTORS void SampleLineShapeAdding(const LineShape& shape, const Grid& grid, double* y,
                                                 double* envelope) {
  SampleLineShapeOn<true>(shape, grid, y, envelope);
}

SPECTREL_WIDE_VECTORS void SampleLineShapeGradient(const LineShape& shape, double h, double g, double w, double x0,
                                                   double step, std::int32_t n, const GradientRows& rows) {
  const auto [m, gaussHeight, lorentzHeight, f, lorentzScale, skew] = shape;
  const double a = skew * w;
  const double c = f / w;
  for (std::int32_t i = 0; i < n; ++i) {
    const double d = x0 + i * step - m;
    const double lr = 1.0 / (1.0 + lorentzScale * d * d);
    const double slope = 2.0 * lorentzHeight * lorentzScale * d * lr * lr;
    rows.mean[i] = slope;
    rows.height[i] = (1.0 - g) * lr;
    rows.width[i] = slope * d / w;
    rows.gauss[i] = -h * lr;
    rows.asymmetry[i] = 0.0;
  }
  // u = d / (c (a d + w)); the Gaussian part is gaussHeight e^(-u^2).
  const PointRange reach = GaussianReach(shape, x0, step, n);
  for (std::int32_t i = reach.begin; i < reach.end; ++i) {
    const double d = x0 + i * step - m;
    const double spread = a * d + w;
    const double u = d / (c * spread);
    const double e = spread != 0.0 ? spectrel::ExpOfNonPositive(-u * u) : 0.0;
    const double k = e > 0.0 ? 2.0 * u * gaussHeight * e / (c * spread * spread) : 0.0;
    rows.mean[i] += k * w;
    rows.height[i] += g * e;
    rows.width[i] += k * d;
    rows.gauss[i] += h * e;
    rows.asymmetry[i] += k * d * d;
  }
}

LineShape ShapeOf(const double (&values)[5], double& h, double& g, double& w) {
  h = values[ptHeight - 1];
  w = values[ptWidth - 1];
  g = std::clamp(values[ptGauss - 1], 0.0, 1.0);
  const double a = std::clamp(values[ptAsymm - 1], 0.0, 1.0);
  return LineShape{values[ptMean - 1], h * g, h * (1.0 - g), w * 0.5 / std::sqrt(std::log(2.0)), 4.0 / (w * w), a / w};
}

}  // namespace PKFIT

#pragma once
// The natural cubic spline over a table of knots, for any table that gives its knots by index: an array, or a
// spectrum's uniform grid read in place. The steps whose points are independent are inlined into their callers,
// so that a caller built for wider vectors runs them so.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mathlib::spline {

// Whether the table's x ascend strictly; every pair is counted, so that the loop vectorises.
template <typename Table>
[[gnu::always_inline]] inline bool Ascends(const Table& table) {
  std::size_t descents = 0;
  for (std::size_t i = 0; i + 1 < table.size(); ++i) descents += !(table.x(i + 1) - table.x(i) > 0.0);
  return descents == 0;
}

// The terms of the tridiagonal system that depend on the table alone, for the inner knots from .. to - 1 within
// 1 .. size() - 2: the sub-diagonal share in s, the right-hand side in u.
template <typename Table>
[[gnu::always_inline]] inline void Terms(const Table& table, double* s, double* u, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const double a = table.x(i) - table.x(i - 1);
    const double b = table.x(i + 1) - table.x(i);
    const double c = table.x(i + 1) - table.x(i - 1);
    s[i] = a / c;
    u[i] = 6.0 * ((table.y(i + 1) - table.y(i)) / b - (table.y(i) - table.y(i - 1)) / a) / c;
  }
}

// The elimination over the terms of the inner knots from .. to - 1, once it has passed knot from - 1. The knot
// before stays in registers: the chain of divisions does not wait on a store and its reload.
[[gnu::always_inline]] inline void Eliminate(double* s, double* u, std::size_t from, std::size_t to) {
  double sBefore = s[from - 1];
  double uBefore = u[from - 1];
  for (std::size_t i = from; i < to; ++i) {
    const double q = s[i];
    const double p = q * sBefore + 2.0;
    sBefore = (q - 1.0) / p;
    uBefore = (u[i] - q * uBefore) / p;
    s[i] = sBefore;
    u[i] = uBefore;
  }
}

// The terms, the elimination and the back substitution over a table of two knots or more: s ends as the second
// derivatives. Each chunk's terms are worked out while the elimination of the chunk before waits on its divisions.
template <typename Table>
[[gnu::always_inline]] inline void Solve(const Table& table, double* s, double* u) {
  constexpr std::size_t chunk = 8;
  const std::size_t last = table.size() - 1;
  s[0] = 0.0;
  u[0] = 0.0;
  s[last] = 0.0;
  u[last] = 0.0;
  Terms(table, s, u, 1, std::min(1 + chunk, last));
  for (std::size_t from = 1; from < last; from += chunk) {
    const std::size_t to = std::min(from + chunk, last);
    Terms(table, s, u, to, std::min(to + chunk, last));
    Eliminate(s, u, from, to);
  }
  double above = s[last];
  for (std::size_t k = last; k-- > 0;) {
    above = s[k] * above + u[k];
    s[k] = above;
  }
}

// Second derivatives s of the spline through the table's knots (x(i), y(i)), i < size(), strictly ascending in x;
// u is work space of the same length. False, with s untouched, when two x do not ascend.
template <typename Table>
bool SecondDerivatives(const Table& table, double* s, double* u) {
  if (!Ascends(table)) return false;
  if (table.size() < 2) {
    if (table.size() == 1) s[0] = 0.0;
    return true;
  }
  Solve(table, s, u);
  return true;
}

// The spline at x between the knots (xl, yl) and (xh, yh) with second derivatives sl and sh.
[[gnu::always_inline]] inline double Interpolate(double xl, double xh, double yl, double yh, double sl, double sh,
                                                 double x) {
  const double d = xh - xl;
  const double a = (xh - x) / d;
  const double b = (x - xl) / d;
  return a * yl + b * yh + ((a * a * a - a) * sl + (b * b * b - b) * sh) * (d * d) / 6.0;
}

// The spline at x between the knots hi - 1 and hi.
template <typename Table>
double Between(const Table& table, const double* s, std::size_t hi, double x) {
  return Interpolate(table.x(hi - 1), table.x(hi), table.y(hi - 1), table.y(hi), s[hi - 1], s[hi], x);
}

// The first knot above x within 1 .. top on the grid whose knot i is low + i * step, as a bisection of the knots
// finds it. On knots that ascend, the knot worked out from x's position on the grid is within one of it.
[[gnu::always_inline]] inline std::int32_t GridKnotAbove(double low, double step, std::int32_t top, double x) {
  const double position = (x - low) * (1.0 / step);
  const double lastLow = top - 1;
  const double below = position < 0.0 ? 0.0 : position > lastLow ? lastLow : position;
  const std::int32_t guess = static_cast<std::int32_t>(below) + 1;
  const std::int32_t up = guess < top && low + guess * step <= x ? guess + 1 : guess;
  return up > 1 && low + (up - 1) * step > x ? up - 1 : up;
}

}  // namespace mathlib::spline

#pragma once
// The natural cubic spline over a table of knots, for any table that gives its knots by index: an array, or a
// spectrum's uniform grid read in place. The steps whose points are independent are inlined into their callers,
// so that a caller built for wider vectors runs them so.
#include <cstddef>

namespace mathlib::spline {

// Whether the table's x ascend strictly; every pair is counted, so that the loop vectorises.
template <typename Table>
[[gnu::always_inline]] inline bool Ascends(const Table& table) {
  std::size_t descents = 0;
  for (std::size_t i = 0; i + 1 < table.size(); ++i) descents += !(table.x(i + 1) - table.x(i) > 0.0);
  return descents == 0;
}

// The terms of the tridiagonal system that depend on the table alone, for the inner knots 1 .. size() - 2: the
// sub-diagonal share in s, the right-hand side in u.
template <typename Table>
[[gnu::always_inline]] inline void Terms(const Table& table, double* s, double* u) {
  for (std::size_t i = 1; i + 1 < table.size(); ++i) {
    const double a = table.x(i) - table.x(i - 1);
    const double b = table.x(i + 1) - table.x(i);
    const double c = table.x(i + 1) - table.x(i - 1);
    s[i] = a / c;
    u[i] = 6.0 * ((table.y(i + 1) - table.y(i)) / b - (table.y(i) - table.y(i - 1)) / a) / c;
  }
}

// The elimination over the terms and the back substitution, n >= 2: s ends as the second derivatives.
inline void Eliminate(std::size_t n, double* s, double* u) {
  s[0] = 0.0;
  u[0] = 0.0;
  s[n - 1] = 0.0;
  u[n - 1] = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double q = s[i];
    const double p = q * s[i - 1] + 2.0;
    s[i] = (q - 1.0) / p;
    u[i] = (u[i] - q * u[i - 1]) / p;
  }
  for (std::size_t k = n - 1; k-- > 0;) s[k] = s[k] * s[k + 1] + u[k];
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
  Terms(table, s, u);
  Eliminate(table.size(), s, u);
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

// Brackets points asked for in ascending order, in one pass over a table of two knots or more: each is the first
// knot above x (within 1 .. size() - 1), as a bisection finds it.
template <typename Table>
class AscendingBracket {
 public:
  explicit AscendingBracket(const Table& table) : table_(table), knot_(table.x(1)) {}

  std::size_t operator()(double x) {
    while (hi_ < table_.size() - 1 && knot_ <= x) knot_ = table_.x(++hi_);
    return hi_;
  }

 private:
  const Table& table_;
  std::size_t hi_ = 1;
  double knot_;  // x(hi_)
};

}  // namespace mathlib::spline

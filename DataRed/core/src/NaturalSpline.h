#pragma once
// The natural cubic spline over a table of knots, for any table that gives its knots by index: an array, or a
// spectrum's uniform grid read in place.
#include <cstddef>

namespace mathlib::spline {

// Second derivatives s of the spline through the table's knots (x(i), y(i)), i < size(), strictly ascending in x;
// u is work space of the same length. False, with s untouched beyond its first entry, when two x do not ascend.
template <typename Table>
bool SecondDerivatives(const Table& table, double* s, double* u) {
  const std::size_t n = table.size();
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (!(table.x(i + 1) - table.x(i) > 0.0)) return false;
  if (n < 2) return true;
  s[0] = 0.0;
  u[0] = 0.0;
  s[n - 1] = 0.0;
  u[n - 1] = 0.0;
  // The terms that depend on the table alone first, in s and u, so that their divisions run side by side; then
  // the elimination, whose every step waits for the one before.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double a = table.x(i) - table.x(i - 1);
    const double b = table.x(i + 1) - table.x(i);
    const double c = table.x(i + 1) - table.x(i - 1);
    s[i] = a / c;
    u[i] = 6.0 * ((table.y(i + 1) - table.y(i)) / b - (table.y(i) - table.y(i - 1)) / a) / c;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double q = s[i];
    const double p = q * s[i - 1] + 2.0;
    s[i] = (q - 1.0) / p;
    u[i] = (u[i] - q * u[i - 1]) / p;
  }
  for (std::size_t k = n - 1; k-- > 0;) s[k] = s[k] * s[k + 1] + u[k];
  return true;
}

// The spline at x between the knots hi - 1 and hi.
template <typename Table>
double Between(const Table& table, const double* s, std::size_t hi, double x) {
  const std::size_t lo = hi - 1;
  const double d = table.x(hi) - table.x(lo);
  const double a = (table.x(hi) - x) / d;
  const double b = (x - table.x(lo)) / d;
  return a * table.y(lo) + b * table.y(hi) + ((a * a * a - a) * s[lo] + (b * b * b - b) * s[hi]) * (d * d) / 6.0;
}

// The spline at points asked for in ascending order, in one pass over the table; each bracket is the first knot
// above x (within 1 .. size() - 1), as a bisection finds it.
template <typename Table>
class Ascending {
 public:
  Ascending(const Table& table, const double* s) : table_(table), s_(s) {}

  double operator()(double x) {
    const std::size_t n = table_.size();
    if (n < 2) return n == 1 ? table_.y(0) : 0.0;
    while (hi_ < n - 1 && table_.x(hi_) <= x) ++hi_;
    return Between(table_, s_, hi_, x);
  }

 private:
  const Table& table_;
  const double* s_;
  std::size_t hi_ = 1;
};

}  // namespace mathlib::spline

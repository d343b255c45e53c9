/*
 * Numerical routines on plain arrays: LU decomposition with its solver and inverse, convolution,
 * derivative, running integral, polynomial interpolation and splines. A routine that fails returns
 * an empty optional or 0.0 and leaves its reason in a code kept per thread; success does not reset
 * that code, so a caller who relies on it clears it first. decomp's output feeds lusolve, and
 * slope's output feeds spleval, each pair sharing the same matrix or table. Running out of memory
 * is turned into an error code by one common wrapper.
 */
#include "spectrelcore/functions.h"

#include "NaturalSpline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace mathlib {
namespace {

// message() uses the error code as the index, so the order of these texts is part of their
// meaning.
constexpr std::array<const char*, 32> messages = {
    "No errors detected",
    "Insufficent dynamic memory available",
    "Array too large",
    "Invalid NULL pointer",
    "Singular matrix",
    "More unknowns than equations",
    "Invalid window type specified",
    "Argument is outside the domain of the function",
    "Argument 'factor' must be between 2 and 10",
    "Argument 'ndec' must be between 2 and 10",
    "Not enough input data, the input array must be longer",
    "Interpolated length 'nout' must be >= input length 'nx'",
    "Interpolation not defined at input value 't' ",
    "Negative probability undefined",
    "Length of data must be greater than or equal to FFT size",
    "FFT length must be a power of two",
    "Limits on definite integral must be distinct",
    "Rounding errors prohibit required accuracy",
    "Step size must be nonzero to estimate derivative",
    "k0 must be less than the total number of objects n",
    "The input table has two identical x values",
    "The polynomial order must be between 1 and 9",
    "Could not open file",
    "Error writing to file",
    "Error reading from file",
    "Number of curves must be between 1 and CURVES_MAX",
    "Invalid file header",
    "Sizeof(Real) in file != sizeof(Real) in program",
    "Minimum probably does not exist",
    "No convergence in LIMIT iterations",
    "Encountered errors in calculating the gradient",
    "User function called by least_sq function failed",
};

// Kept per thread, so that a failure in one thread is not read as that of another.
thread_local int lastError = NoError;

// Runs a routine body that allocates; running out of memory becomes code 1.
template <typename Body>
auto allocating(Body body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    mathlib_error(OutOfMemory);
    return std::nullopt;
  }
}

// Bisects the ascending tx[lo..hi] (lo < hi) down to the neighbours around x and returns
// the upper one.
std::size_t bracketAbove(std::span<const double> tx, double x, std::size_t lo, std::size_t hi) {
  // Holds the interval [tx[lo], tx[hi]) around x. For the table 0, 1, 2, 3 and x = 1, equality
  // moves lo to 1 and the result is 2. An x beyond the table ends in the first or last interval.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (tx[mid] > x)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

}  // namespace

const char* message(int code) {
  // An unknown code gives an empty string, so the result is never null.
  if (code < 0 || code >= static_cast<int>(messages.size())) return "";
  return messages[static_cast<std::size_t>(code)];
}

int last_error() { return lastError; }

void mathlib_error(int code) { lastError = code; }

Matrix::Matrix(std::size_t rows, std::size_t columns)
    : rows_(rows), columns_(columns), elements_(rows * columns, 0.0) {}

// swap_ranges needs ranges that do not overlap, so a and b must differ; decomp tests this before
// calling.
void Matrix::swapRows(std::size_t a, std::size_t b) { std::swap_ranges((*this)[a], (*this)[a] + columns_, (*this)[b]); }

// Overwrites a with its factors: the upper one on and above the diagonal, the multipliers of the
// lower one below it, whose diagonal of ones is not stored. Returns the row swapped in at each
// column. For rows (2, 1) and (4, 3) the scaled sizes tie at 1, row 0 stays, the multiplier is 2
// and the last pivot is 3 - 2 * 1 = 1. After a failure a may be partly overwritten.
std::optional<Vector> decomp(Matrix& a) {
  return allocating([&]() -> std::optional<Vector> {
    const std::size_t n = a.rows();
    Vector scale(n);
    for (std::size_t i = 0; i < n; ++i) {
      double largest = 0.0;
      for (std::size_t j = 0; j < n; ++j) largest = std::max(largest, std::fabs(a[i][j]));
      // A row of zeros has no scale and makes the matrix singular.
      if (!(largest > 0.0)) {
        mathlib_error(SingularMatrix);
        return std::nullopt;
      }
      scale[i] = 1.0 / largest;
    }

    Vector pivots(n);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t k = j; k < n; ++k) {
        double sum = a[k][j];
        for (std::size_t l = 0; l < j; ++l) sum -= a[k][l] * a[l][j];
        a[k][j] = sum;
      }

      std::size_t pivot = j;
      double best = 0.0;
      for (std::size_t k = j; k < n; ++k) {
        // Sizes are weighed by the row's original largest element, so multiplying a whole row by
        // 1000 does not change the choice of pivot.
        const double size = std::fabs(a[k][j]) * scale[k];
        if (size > best) {
          best = size;
          pivot = k;
        }
      }
      if (!(best > 0.0)) {
        mathlib_error(SingularMatrix);
        return std::nullopt;
      }
      if (pivot != j) {
        a.swapRows(j, pivot);
        // Only this half of the swap is needed, because later columns look at rows below j.
        scale[pivot] = scale[j];
      }
      // Row numbers are kept as doubles because they share the Vector type; lusolve converts them
      // back.
      pivots[j] = static_cast<double>(pivot);

      if (j + 1 < n) {
        const double inverse = 1.0 / a[j][j];
        for (std::size_t k = j + 1; k < n; ++k) a[k][j] *= inverse;
        // Row 0 of the upper factor is the input row itself, so there is nothing to subtract for
        // column 0.
        if (j > 0) {
          for (std::size_t k = j + 1; k < n; ++k) {
            double sum = a[j][k];
            for (std::size_t l = 0; l < j; ++l) sum -= a[j][l] * a[l][k];
            a[j][k] = sum;
          }
        }
      }
    }
    return pivots;
  });
}

// Replaces b with the solution, given a and pivots from one successful decomp. The swaps are
// replayed first, in the order they were made; forward substitution needs no division because the
// lower diagonal is one.
void lusolve(const Matrix& a, const Vector& pivots, std::span<double> b) {
  const std::size_t n = a.rows();
  for (std::size_t j = 0; j < n; ++j) std::swap(b[j], b[static_cast<std::size_t>(pivots[j])]);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = b[i];
    for (std::size_t l = 0; l < i; ++l) sum -= a[i][l] * b[l];
    b[i] = sum;
  }
  // The index is unsigned, so it is tested before it is lowered; the body sees n - 1 down to 0.
  for (std::size_t i = n; i-- > 0;) {
    double sum = b[i];
    for (std::size_t l = i + 1; l < n; ++l) sum -= a[i][l] * b[l];
    b[i] = sum / a[i][i];
  }
}

// Decomposes a copy once and solves for each column of the unit matrix, so a stays as it was.
std::optional<Matrix> mxinv(const Matrix& a) {
  return allocating([&]() -> std::optional<Matrix> {
    const std::size_t n = a.rows();
    Matrix lu = a;
    const std::optional<Vector> pivots = decomp(lu);
    if (!pivots) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      if (lu[i][i] == 0.0) {
        mathlib_error(SingularMatrix);
        return std::nullopt;
      }
    }
    Matrix inverse(n, n);
    Vector column(n);
    for (std::size_t f = 0; f < n; ++f) {
      std::fill(column.begin(), column.end(), 0.0);
      column[f] = 1.0;
      lusolve(lu, *pivots, column);
      for (std::size_t i = 0; i < n; ++i) inverse[i][f] = column[i];
    }
    return inverse;
  });
}

// Output i is the sum of c[j] * x[i * step + j], with c not reversed. Ten values, five
// coefficients and step 2 give (10 - 5) / 2 + 1 = 3 outputs; fewer values than coefficients give
// none.
std::optional<Vector> convolve(std::span<const double> x, std::span<const double> c, std::size_t step, int sign,
                               bool symmetric) {
  if (step == 0) {
    mathlib_error(OutsideDomain);
    return std::nullopt;
  }
  return allocating([&]() -> std::optional<Vector> {
    const std::size_t n = x.size();
    const std::size_t m = c.size();
    const std::size_t outputs = n >= m ? (n - m) / step + 1 : 0;
    Vector out(outputs);
    for (std::size_t i = 0; i < outputs; ++i) {
      const std::size_t k = i * step;
      double sum = 0.0;
      // Mirrored coefficients let pairs share one multiplication: sign +1 is for an even set and
      // -1 for an odd one, whose centre coefficient is zero and is skipped. The second half of c
      // is not read.
      if (symmetric) {
        for (std::size_t j = 0; j < m / 2; ++j) sum += c[j] * (x[k + j] + sign * x[k + m - 1 - j]);
        if (m % 2 == 1 && sign >= 0) sum += c[m / 2] * x[k + m / 2];
      } else {
        for (std::size_t j = 0; j < m; ++j) sum += c[j] * x[k + j];
      }
      out[i] = sum;
    }
    return out;
  });
}

// The inner points use (x0 - 8 x1 + 8 x3 - x4) / 12, which needs two neighbours on either side.
// The points next to the ends fall back to a central difference and the ends to a one-sided one.
// Division by the spacing h comes last, for all points alike.
std::optional<Vector> deriv(std::span<const double> x, double h) {
  const std::size_t n = x.size();
  if (n < 5) {
    mathlib_error(InputTooShort);
    return std::nullopt;
  }
  return allocating([&]() -> std::optional<Vector> {
    static constexpr double fivePoint[] = {0.083333333333, -0.666666666666, 0.0, 0.666666666666, -0.083333333333};
    const std::optional<Vector> interior = convolve(x, fivePoint, 1, -1, true);
    if (!interior) return std::nullopt;
    Vector d(n);
    std::copy(interior->begin(), interior->end(), d.begin() + 2);
    d[1] = (x[2] - x[0]) * 0.5;
    d[n - 2] = (x[n - 1] - x[n - 3]) * 0.5;
    d[0] = x[1] - x[0];
    d[n - 1] = x[n - 1] - x[n - 2];
    for (double& value : d) value /= h;
    return d;
  });
}

// Running integral by Simpson's rule, whose panels span two steps, so even and odd points form
// separate chains. The even chain starts from 0.
std::optional<Vector> integrat(std::span<const double> x, double h) {
  const std::size_t n = x.size();
  if (n < 7) {
    mathlib_error(InputTooShort);
    return std::nullopt;
  }
  return allocating([&]() -> std::optional<Vector> {
    const long double t = h * (1.0L / 3.0L);
    const auto panel = [&](std::size_t k) { return t * (x[k - 2] + 4.0 * x[k - 1] + x[k]); };
    Vector integral(n);
    integral[0] = 0.0;
    integral[2] = static_cast<double>(panel(2));
    integral[4] = static_cast<double>(integral[2] + panel(4));
    // Starts the odd chain from a six-point formula, then steps back to points 3 and 1 by taking
    // panels off. For constant data of 1 the weights add up to 15, and a third of that is the
    // expected 5 steps.
    integral[5] = static_cast<double>(t * (x[0] + 3.875 * x[1] + 2.625 * x[2] + 2.625 * x[3] + 3.875 * x[4] + x[5]));
    integral[3] = static_cast<double>(integral[5] - panel(5));
    integral[1] = static_cast<double>(integral[3] - panel(3));
    for (std::size_t k = 6; k < n; ++k) integral[k] = static_cast<double>(integral[k - 2] + panel(k));
    return integral;
  });
}

// Evaluates the polynomial of order m through m + 1 neighbouring points of an ascending table.
// Failure returns 0.0, which can also be a proper result, so the error code tells them apart.
double interp1(double x, std::span<const double> tx, std::span<const double> ty, int m) {
  const std::size_t n = tx.size();
  if (n == 0) {
    mathlib_error(InputTooShort);
    return 0.0;
  }
  // Written as a negation so that a NaN is refused too.
  if (!(x >= tx[0] && x <= tx[n - 1])) {
    mathlib_error(OutsideDomain);
    return 0.0;
  }
  if (m <= 0 || m >= 10) {
    mathlib_error(BadOrder);
    return 0.0;
  }
  const std::size_t order = static_cast<std::size_t>(m);
  if (order >= n) {
    mathlib_error(InputTooShort);
    return 0.0;
  }

  // Half the window. With ten points and order 3 it is 2: an x between tx[4] and tx[5] uses points
  // 3 to 6, while near the ends the window stops at the table's edge.
  const std::size_t h = (order + 1) / 2;
  std::size_t first;
  if (x <= tx[h]) {
    first = 0;
  } else if (x >= tx[n - h - 1]) {
    first = n - order - 1;
  } else {
    // Here tx[h] < x < tx[n - h - 1], so the bounds are in the order that bracketAbove needs.
    first = bracketAbove(tx, x, h, n - h - 1) - h;
  }

  double value = 0.0;
  for (std::size_t j = first; j <= first + order; ++j) {
    double term = ty[j];
    for (std::size_t i = first; i <= first + order; ++i) {
      if (i == j) continue;
      if (tx[j] == tx[i]) {
        mathlib_error(IdenticalX);
        return 0.0;
      }
      term *= (x - tx[i]) / (tx[j] - tx[i]);
    }
    value += term;
  }
  return value;
}

namespace {

// A table held in two arrays.
struct ArrayTable {
  // Both spans borrow the caller's arrays, which must outlive the table.
  std::span<const double> tx;
  std::span<const double> ty;
  std::size_t size() const { return tx.size(); }
  double x(std::size_t i) const { return tx[i]; }
  double y(std::size_t i) const { return ty[i]; }
};

}  // namespace

// The result is the array that spleval takes as s, filled by the spline's second-derivative
// routine; u is its work space.
std::optional<Vector> slope(std::span<const double> tx, std::span<const double> ty) {
  const std::size_t n = tx.size();
  return allocating([&]() -> std::optional<Vector> {
    Vector s(n, 0.0);
    Vector u(n, 0.0);
    if (!spline::SecondDerivatives(ArrayTable{tx, ty}, s.data(), u.data())) {
      mathlib_error(IdenticalX);
      return std::nullopt;
    }
    return s;
  });
}

double spleval(double x, std::span<const double> tx, std::span<const double> ty, std::span<const double> s) {
  const std::size_t n = tx.size();
  // Fewer than two points make no interval: a single point is taken as a constant and an empty
  // table as zero.
  if (n < 2) return n == 1 ? ty[0] : 0.0;
  return spline::Between(ArrayTable{tx, ty}, s.data(), bracketAbove(tx, x, 0, n - 1), x);
}

}  // namespace mathlib

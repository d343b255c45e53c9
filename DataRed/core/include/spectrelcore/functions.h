#pragma once
// Numeric routines on arrays of doubles: LU decomposition and inversion, filters,
// differentiation, integration, Lagrange and cubic-spline interpolation.
//
// A routine that fails records its error code as the last error of the calling
// thread and returns no result (or 0); it never ends the process. The last error
// is not cleared by a later success.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace mathlib {

// The codes the routines raise; message() knows the texts of codes 0 to 31.
enum ErrorCode : int {
  NoError = 0,
  OutOfMemory = 1,
  SingularMatrix = 4,
  OutsideDomain = 7,
  InputTooShort = 10,
  IdenticalX = 20,
  BadOrder = 21,
};

const char* message(int code);
int last_error();
// Records code as the last error of the calling thread.
void mathlib_error(int code);

using Vector = std::vector<double>;

// A rows x columns matrix whose elements lie contiguously, row by row.
class Matrix {
 public:
  Matrix(std::size_t rows, std::size_t columns);

  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  double* operator[](std::size_t row) { return &elements_[row * columns_]; }
  const double* operator[](std::size_t row) const { return &elements_[row * columns_]; }
  void swapRows(std::size_t a, std::size_t b);

 private:
  std::size_t rows_;
  std::size_t columns_;
  std::vector<double> elements_;
};

// LU decomposition in place with scaled partial pivoting; the result holds the
// pivot row of each step.
std::optional<Vector> decomp(Matrix& a);
// Solves a decomposed system in place: b becomes the solution.
void lusolve(const Matrix& a, const Vector& pivots, std::span<double> b);
std::optional<Matrix> mxinv(const Matrix& a);

// Outputs of the filter c over x for windows starting every step points; the
// symmetric form uses the first half of c with x[k+j] + sign * x[k+m-1-j].
std::optional<Vector> convolve(std::span<const double> x, std::span<const double> c, std::size_t step, int sign,
                               bool symmetric);
std::optional<Vector> deriv(std::span<const double> x, double h);
std::optional<Vector> integrat(std::span<const double> x, double h);
// Lagrange interpolation of order m at x in the ascending table (tx, ty); 0 on failure.
double interp1(double x, std::span<const double> tx, std::span<const double> ty, int m);
// Second derivatives of the natural cubic spline through the strictly ascending table.
std::optional<Vector> slope(std::span<const double> tx, std::span<const double> ty);
double spleval(double x, std::span<const double> tx, std::span<const double> ty, std::span<const double> s);

}  // namespace mathlib

/*
 * Tests the numerical routines for differentiation, integration, convolution, interpolation,
 * splines and linear systems. Inputs are lines, parabolas, cubics and small matrices whose exact
 * answers are known. Routines that can fail return an empty optional, or zero in the case of
 * interp1, and record a code that stays until it is reset. A test that reads the code therefore
 * has to clear it first, by the fixture or by hand.
 */
#include "spectrelcore/functions.h"

#include "NaturalSpline.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using mathlib::Matrix;
using mathlib::Vector;

// Samples f at 0, 1, 2 and so on; f is a plain function pointer, so a lambda passed here can't
// capture anything.
Vector Line(std::size_t n, double (*f)(double)) {
  Vector values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = f(static_cast<double>(i));
  return values;
}

// Resets the last error so that a test sees only the codes its own calls record.
class Mathlib : public ::testing::Test {
 protected:
  void SetUp() override { mathlib::mathlib_error(mathlib::NoError); }
};

TEST_F(Mathlib, MessagesFollowTheirCodes) {
  EXPECT_STREQ(mathlib::message(0), "No errors detected");
  EXPECT_STREQ(mathlib::message(1), "Insufficent dynamic memory available");
  EXPECT_STREQ(mathlib::message(10), "Not enough input data, the input array must be longer");
  EXPECT_STREQ(mathlib::message(12), "Interpolation not defined at input value 't' ");
  EXPECT_STREQ(mathlib::message(20), "The input table has two identical x values");
  EXPECT_STREQ(mathlib::message(31), "User function called by least_sq function failed");
  // A code past the list gives an empty string, not a null pointer.
  EXPECT_STREQ(mathlib::message(32), "");
}

// Success does not clear the code, so last_error alone can't tell whether the latest call worked;
// the returned optional does.
TEST_F(Mathlib, ErrorIsKeptAcrossLaterSuccessAndNeverEndsTheProcess) {
  EXPECT_FALSE(mathlib::deriv(Vector(4, 1.0), 1.0));
  EXPECT_EQ(mathlib::last_error(), mathlib::InputTooShort);
  EXPECT_TRUE(mathlib::deriv(Vector(5, 1.0), 1.0));
  EXPECT_EQ(mathlib::last_error(), mathlib::InputTooShort);
}

// The outer points use plain differences: 2 - 1 at the end and (4 - 1) / 2 next to it. Only the
// middle point has two neighbours on both sides, which the longer filter needs.
TEST_F(Mathlib, DerivOfFivePointsUsesOneInteriorFilterValue) {
  const Vector x = {1, 2, 4, 8, 16};
  const Vector d = *mathlib::deriv(x, 1.0);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_DOUBLE_EQ(d[0], 1.0);
  EXPECT_DOUBLE_EQ(d[1], 1.5);
  // The coefficients are cut to twelve decimals on purpose of equality: exact twelfths and thirds
  // would move the value by about 1e-12, far more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(d[2], 0.083333333333 * (1 - 16) - 0.666666666666 * (2 - 8));
  EXPECT_DOUBLE_EQ(d[3], 6.0);
  EXPECT_DOUBLE_EQ(d[4], 8.0);
}

TEST_F(Mathlib, DerivOfLineAndParabola) {
  const Vector line = *mathlib::deriv(Line(12, [](double i) { return 2 * i; }), 1.0);
  for (double value : line) EXPECT_NEAR(value, 2.0, 1e-9);

  const Vector parabola = *mathlib::deriv(Line(12, [](double i) { return i * i; }), 1.0);
  // The one-sided difference at the end gives 1 - 0 = 1 where the true slope is 0. The last point
  // is off in the same way, so the loop stops before the final two.
  EXPECT_NEAR(parabola[0], 1.0, 1e-9);
  EXPECT_NEAR(parabola[1], 2.0, 1e-9);
  for (std::size_t i = 2; i + 2 < parabola.size(); ++i) EXPECT_NEAR(parabola[i], 2.0 * i, 1e-9);
}

TEST_F(Mathlib, DerivDividesByTheStep) {
  const Vector d = *mathlib::deriv(Line(8, [](double i) { return 3 * i; }), 0.5);
  for (double value : d) EXPECT_NEAR(value, 6.0, 1e-9);
}

TEST_F(Mathlib, IntegratOfConstantAndLine) {
  const Vector constant = *mathlib::integrat(Vector(10, 1.0), 1.0);
  for (std::size_t k = 0; k < constant.size(); ++k) EXPECT_NEAR(constant[k], static_cast<double>(k), 1e-12);

  // Simpson's rule is exact for a straight line: the integral of i is k^2/2.
  const Vector line = *mathlib::integrat(Line(11, [](double i) { return i; }), 2.0);
  // The step of 2 multiplies the integral k^2/2, leaving k^2.
  for (std::size_t k = 0; k < line.size(); ++k) EXPECT_NEAR(line[k], static_cast<double>(k * k), 1e-9);
}

TEST_F(Mathlib, IntegratNeedsSevenPoints) {
  EXPECT_FALSE(mathlib::integrat(Vector(6, 1.0), 1.0));
  EXPECT_EQ(mathlib::last_error(), mathlib::InputTooShort);
  EXPECT_TRUE(mathlib::integrat(Vector(7, 1.0), 1.0));
}

// The fourth argument moves the window: 1 + 20 + 300 = 321 starts at x[0] and 543 at x[2]. In the
// symmetric forms the first coefficient is applied to both outer points, with sign +1 or -1, and
// the centre contributes only to the even one.
TEST_F(Mathlib, ConvolveCountsOutputsAndAppliesSymmetricForms) {
  const Vector x = {1, 2, 3, 4, 5, 6, 7};
  const Vector plain = *mathlib::convolve(x, Vector{1, 10, 100}, 2, 1, false);
  EXPECT_EQ(plain, (Vector{321, 543, 765}));

  const Vector even = *mathlib::convolve(x, Vector{1, 10, 0}, 1, 1, true);
  EXPECT_EQ(even.front(), 1 * (1 + 3) + 10 * 2);
  const Vector odd = *mathlib::convolve(x, Vector{1, 10, 0}, 1, -1, true);
  EXPECT_EQ(odd.front(), 1 * (1 - 3));

  // Input shorter than the filter is a success with no outputs, whereas an advance of zero is
  // refused.
  EXPECT_TRUE(mathlib::convolve(Vector{1, 2}, Vector{1, 1, 1}, 1, 1, false)->empty());
  EXPECT_FALSE(mathlib::convolve(x, Vector{1}, 0, 1, false));
}

TEST_F(Mathlib, Interp1AtTablePointsAndBetween) {
  const Vector tx = {0, 1, 2, 3, 4, 5};
  const Vector ty = {0, 1, 8, 27, 64, 125};
  EXPECT_EQ(mathlib::interp1(2.0, tx, ty, 3), 8.0);
  EXPECT_EQ(mathlib::interp1(5.0, tx, ty, 3), 125.0);
  // A cubic through four points reproduces x^3.
  EXPECT_NEAR(mathlib::interp1(2.5, tx, ty, 3), 15.625, 1e-12);
  // Near either end the four points can't be centred on x, so they must be taken from the end of
  // the table.
  EXPECT_NEAR(mathlib::interp1(0.5, tx, ty, 3), 0.125, 1e-12);
  EXPECT_NEAR(mathlib::interp1(4.7, tx, ty, 3), 103.823, 1e-9);
  EXPECT_EQ(mathlib::last_error(), mathlib::NoError);
}

// This test does not use the fixture, so it resets the code for each case; otherwise a case could
// pass on its predecessor's code. The returned 0.0 is no proof of failure by itself, as it may be
// a valid value.
TEST(Interp1Failures, RecordTheirCodesAndGiveZero) {
  const Vector tx = {0, 1, 2, 3};
  const Vector ty = {5, 6, 7, 8};
  const Vector twice = {0, 1, 1, 3};
  const struct {
    const char* name;
    double x;
    const Vector& table;
    std::size_t points;
    int order;
    int code;
  } cases[] = {
      {"below the table", -0.1, tx, 4, 3, mathlib::OutsideDomain},
      {"above the table", 3.1, tx, 4, 3, mathlib::OutsideDomain},
      {"order 0", 1.5, tx, 4, 0, mathlib::BadOrder},
      {"order 10", 1.5, tx, 4, 10, mathlib::BadOrder},
      {"order 3 on three points", 1.5, tx, 3, 3, mathlib::InputTooShort},
      {"two equal x values", 1.5, twice, 4, 3, mathlib::IdenticalX},
  };
  for (const auto& c : cases) {
    mathlib::mathlib_error(mathlib::NoError);
    // Only the first points entries are passed, which lets one table serve as a three-point input
    // too short for order 3.
    const std::span<const double> x(c.table.data(), c.points);
    const std::span<const double> y(ty.data(), c.points);
    EXPECT_EQ(mathlib::interp1(c.x, x, y, c.order), 0.0) << c.name;
    EXPECT_EQ(mathlib::last_error(), c.code) << c.name;
  }
}

// A straight line has no curvature, so its second derivatives vanish and 2 * 1.7 + 1 = 4.4 comes
// back. For the bent curve, the end derivatives must be exactly zero, and the spline must pass
// through its knots.
TEST_F(Mathlib, SplineSecondDerivativesAreNaturalAndReproduceALine) {
  const Vector tx = {0, 1, 2.5, 3, 4};
  const Vector line = {1, 3, 6, 7, 9};
  const Vector s = *mathlib::slope(tx, line);
  for (double value : s) EXPECT_NEAR(value, 0.0, 1e-12);
  EXPECT_NEAR(mathlib::spleval(1.7, tx, line, s), 4.4, 1e-12);

  const Vector curve = {0, 1, 0, 1, 0};
  const Vector t = *mathlib::slope(tx, curve);
  EXPECT_EQ(t.front(), 0.0);
  EXPECT_EQ(t.back(), 0.0);
  for (std::size_t i = 0; i < tx.size(); ++i) EXPECT_NEAR(mathlib::spleval(tx[i], tx, curve, t), curve[i], 1e-12);
}

// Points outside are extrapolated with the nearest interval's polynomial, not clamped or refused.
TEST_F(Mathlib, SplineOutsideTheTableUsesTheEndInterval) {
  const Vector tx = {0, 1, 2};
  const Vector ty = {0, 2, 4};
  const Vector s = *mathlib::slope(tx, ty);
  EXPECT_NEAR(mathlib::spleval(-1.0, tx, ty, s), -2.0, 1e-12);
  EXPECT_NEAR(mathlib::spleval(3.0, tx, ty, s), 6.0, 1e-12);
}

// The bracket on a grid is the bisection's at every point: between knots, a unit of the last place either side of
// each knot, beyond both ends, and on grids whose knots lie a few units of the last place apart.
TEST_F(Mathlib, GridBracketIsTheFirstKnotAboveThePoint) {
  struct Grid {
    std::int32_t knots;
    double low;
    double step;
  };
  for (const Grid grid : {Grid{3000, 281.37, 0.03}, Grid{2865, 197.02, 0.256}, Grid{2900, 549.36, 0.169},
                          Grid{3000, 1000.0, 3.1e-13}, Grid{2, -4.0, 1.5}}) {
    Vector knots;
    for (std::int32_t i = 0; i < grid.knots; ++i) knots.push_back(grid.low + i * grid.step);
    // The first two points lie a full step outside the grid, to exercise the clamping at both
    // ends.
    Vector at = {knots.front() - grid.step, knots.back() + grid.step};
    for (const double knot : knots) {
      at.push_back(std::nextafter(knot, -INFINITY));
      at.push_back(knot);
      at.push_back(std::nextafter(knot, INFINITY));
      at.push_back(knot + 0.37 * grid.step);
    }
    const std::int32_t top = grid.knots - 1;
    for (const double x : at) {
      // upper_bound finds the first knot strictly above x, so x exactly on knot 5 yields 6.
      // Clamping to 1 through top ensures a knot on both sides of the chosen interval even for
      // points outside.
      const auto above = std::upper_bound(knots.begin(), knots.end(), x) - knots.begin();
      const auto expected = static_cast<std::int32_t>(std::clamp<std::ptrdiff_t>(above, 1, top));
      ASSERT_EQ(mathlib::spline::GridKnotAbove(grid.low, grid.step, top, x), expected) << grid.step << " " << x;
    }
  }
}

TEST_F(Mathlib, SlopeRefusesTablesThatDoNotAscend) {
  EXPECT_FALSE(mathlib::slope(Vector{0, 1, 1, 2}, Vector{0, 1, 2, 3}));
  EXPECT_EQ(mathlib::last_error(), mathlib::IdenticalX);
  EXPECT_FALSE(mathlib::slope(Vector{1, 0}, Vector{0, 1}));
  // An empty table has nothing out of order and is accepted.
  EXPECT_TRUE(mathlib::slope(Vector{}, Vector{}));
}

TEST_F(Mathlib, InverseTimesMatrixIsIdentity) {
  Matrix a(3, 3);
  // The zero in the top left corner can't serve as a pivot, so inversion works only if rows are
  // exchanged.
  const double values[3][3] = {{0, 2, 1}, {4, 1, -1}, {2, 5, 3}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) a[i][j] = values[i][j];
  const Matrix inverse = *mathlib::mxinv(a);
  EXPECT_EQ(a[0][0], 0.0) << "the input stays unchanged";
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double product = 0.0;
      for (std::size_t k = 0; k < 3; ++k) product += values[i][k] * inverse[k][j];
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-12);
    }
  }
}

// decomp leaves the factors in a and returns the row choices; lusolve needs both and replaces b
// with the solution. Scaled by the largest element of its row, 1 / 2 loses to 3 / 4, so row 1
// pivots first.
TEST_F(Mathlib, DecompAndLusolveSolveASystem) {
  Matrix a(2, 2);
  a[0][0] = 1;
  a[0][1] = 2;
  a[1][0] = 3;
  a[1][1] = 4;
  const Vector pivots = *mathlib::decomp(a);
  EXPECT_EQ(pivots[0], 1.0) << "the larger scaled element pivots";
  Vector b = {5, 11};
  mathlib::lusolve(a, pivots, b);
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  EXPECT_NEAR(b[1], 2.0, 1e-12);
}

TEST_F(Mathlib, SingularMatricesAreRefused) {
  Matrix zeroRow(2, 2);
  zeroRow[0][0] = 1;
  zeroRow[0][1] = 2;
  EXPECT_FALSE(mathlib::mxinv(zeroRow));
  EXPECT_EQ(mathlib::last_error(), mathlib::SingularMatrix);

  // Without this reset, the code from the first matrix would satisfy the check on the second.
  mathlib::mathlib_error(mathlib::NoError);
  // Here no row is zero at the start; the second is twice the first, so the zero pivot appears
  // only after elimination, as 4 - 2 * 2.
  Matrix dependent(2, 2);
  dependent[0][0] = 1;
  dependent[0][1] = 2;
  dependent[1][0] = 2;
  dependent[1][1] = 4;
  EXPECT_FALSE(mathlib::mxinv(dependent));
  EXPECT_EQ(mathlib::last_error(), mathlib::SingularMatrix);
}

TEST_F(Mathlib, MatrixElementsLieRowByRow) {
  Matrix a(2, 3);
  // Rows are contiguous, so a row pointer plus the column count is the next row; swapRows must
  // exchange contents for this to hold.
  EXPECT_EQ(a[1], a[0] + 3);
  a[0][2] = 7;
  a.swapRows(0, 1);
  EXPECT_EQ(a[1][2], 7.0);
  EXPECT_EQ(a[0][2], 0.0);
}

}  // namespace

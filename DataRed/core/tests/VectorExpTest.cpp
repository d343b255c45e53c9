/*
 * Compares a replacement for e^x on non-positive arguments with the standard library, by relative
 * closeness over the working range and by exact values at its ends.
 */
#include "spectrelcore/VectorExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using spectrel::ExpOfNonPositive;

namespace {

// Distance from the library's e^x in units in the last place of the latter.
double UlpsFromLibrary(double x) {
  const double expected = std::exp(x);
  // The gap to the next double above is the unit, so the error is judged relative to the result's
  // size.
  const double ulp = std::nextafter(expected, 1.0e300) - expected;
  return std::fabs(ExpOfNonPositive(x) - expected) / ulp;
}

}  // namespace

TEST(ExpOfNonPositive, AgreesWithTheLibraryWithinTwoUnitsInTheLastPlace) {
  double worst = 0.0;
  double worstAt = 0.0;
  for (double x = 0.0; x >= -708.0; x -= 0.00731) {
    const double ulps = UlpsFromLibrary(x);
    if (ulps > worst) {
      worst = ulps;
      worstAt = x;
    }
  }
  EXPECT_LE(worst, 2.0) << "at " << worstAt;
  for (double x : {-1e-300, -0.34657359027997264, -0.34657359027997275, -42.25, -707.99})
    EXPECT_LE(UlpsFromLibrary(x), 2.0) << x;
}

TEST(ExpOfNonPositive, EndsOfTheRange) {
  EXPECT_EQ(ExpOfNonPositive(0.0), 1.0);
  EXPECT_EQ(ExpOfNonPositive(-0.0), 1.0);
  // Below -708 the result is exactly zero, although the library's value there is still about
  // 3e-308.
  EXPECT_EQ(ExpOfNonPositive(-708.01), 0.0);
  EXPECT_EQ(ExpOfNonPositive(-1e300), 0.0);
  EXPECT_EQ(ExpOfNonPositive(-std::numeric_limits<double>::infinity()), 0.0);
}

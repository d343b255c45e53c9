#pragma once
// The decimal digits of a double, as conversions and Format lay them out.
#include <string>

namespace vb {

// value = ±0.d1d2d3… × 10^exponent, digits without trailing zeros ("" for zero).
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

enum class Ties { ToEven, AwayFromZero };

// The value's first 15 significant digits; error 6 for infinities and NaN.
Digits significantDigits(double value);
// Those digits rounded to the given number of decimals.
Digits roundedDigits(double value, int decimals, Ties ties);
double toDouble(const Digits& digits);

}  // namespace vb

#pragma once
// e^x in plain arithmetic, so that loops calling it are vectorised.
#include <bit>
#include <cstdint>

namespace spectrel {

// e^x for x <= 0, -infinity included, within two units in the last place; 0 below -708.
inline double ExpOfNonPositive(double x) {
  constexpr double kLog2e = 1.4426950408889634;
  constexpr double kLn2High = 6.93147180369123816490e-01;  // k * kLn2High is exact for the k used here
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  constexpr double kRoundingShift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
  constexpr double kLowest = -708.0;           // keeps 2^k a normal number
  // 1/j! for j = 0 .. 13: the Taylor series of e^r, |r| <= ln 2 / 2.
  constexpr double c[] = {1.0,
                          1.0,
                          1.0 / 2.0,
                          1.0 / 6.0,
                          1.0 / 24.0,
                          1.0 / 120.0,
                          1.0 / 720.0,
                          1.0 / 5040.0,
                          1.0 / 40320.0,
                          1.0 / 362880.0,
                          1.0 / 3628800.0,
                          1.0 / 39916800.0,
                          1.0 / 479001600.0,
                          1.0 / 6227020800.0};

  const double clamped = x < kLowest ? kLowest : x;
  const double shifted = clamped * kLog2e + kRoundingShift;
  const double k = shifted - kRoundingShift;
  const double r = (clamped - k * kLn2High) - k * kLn2Low;
  // Summed in pairs, then pairs of pairs (Estrin's scheme), to keep the chain of dependent operations short.
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double low = ((c[0] + c[1] * r) + (c[2] + c[3] * r) * r2) + ((c[4] + c[5] * r) + (c[6] + c[7] * r) * r2) * r4;
  const double high = ((c[8] + c[9] * r) + (c[10] + c[11] * r) * r2) + (c[12] + c[13] * r) * r4;
  const double expR = low + high * r8;

  const std::int64_t exponent = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(kRoundingShift);
  const double twoToK = std::bit_cast<double>((exponent + 1023) << 52);
  return x < kLowest ? 0.0 : expR * twoToK;
}

}  // namespace spectrel

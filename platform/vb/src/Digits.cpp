/*
 * Turns a double into at most fifteen decimal digits, rounds on those digits and turns them back.
 * The value is 0.digits times ten to the exponent, so 284.567 is "284567" with exponent 3. Zero is
 * held as no digits at all.
 */
#include "vb/Digits.h"

#include <charconv>
#include <cmath>

#include "vb/Errors.h"

namespace vb {
namespace {

void dropTrailingZeros(Digits& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d = Digits{};
}

bool roundsUp(const Digits& d, std::size_t keep, Ties ties) {
  if (keep >= d.digits.size() || d.digits[keep] < '5') return false;
  if (ties == Ties::AwayFromZero || d.digits[keep] > '5' || keep + 1 < d.digits.size()) return true;
  // An exact tie goes up after an odd digit: to two decimals, 0.375 gives 0.38 but 0.125 gives
  // 0.12.
  return keep > 0 && (d.digits[keep - 1] - '0') % 2 == 1;
}

}  // namespace

Digits significantDigits(double value) {
  if (!std::isfinite(value)) raise(kOverflow);
  char buf[32];
  // Fourteen places after the first digit make fifteen in all.
  auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
  std::string_view text(buf, end - buf);
  Digits d;
  d.negative = text.front() == '-';
  if (d.negative) text.remove_prefix(1);
  std::size_t e = text.find('e');
  d.digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
  // The text has its point after the first digit, Digits before it.
  d.exponent += 1;
  dropTrailingZeros(d);
  return d;
}

Digits roundedDigits(double value, int decimals, Ties ties) {
  Digits d = significantDigits(value);
  long keep = static_cast<long>(d.exponent) + decimals;
  if (d.digits.empty() || keep >= static_cast<long>(d.digits.size())) return d;
  // With keep at 0 the value may still round up, as 0.06 to one decimal gives 0.1; below 0 it is
  // too small.
  if (keep < 0) return Digits{};
  bool up = roundsUp(d, static_cast<std::size_t>(keep), ties);
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    // All kept digits were nines: 99.95 to one decimal turns "999" into "1000", and the exponent
    // grows to 3.
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      ++d.digits[i - 1];
    }
  }
  dropTrailingZeros(d);
  return d;
}

double toDouble(const Digits& d) {
  if (d.digits.empty()) return 0;
  std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) raise(kOverflow);
  return d.negative ? -value : value;
}

}  // namespace vb

/*
 * Rounds on decimal digits instead of binary arithmetic. The value is written as its shortest
 * digit string, split at the wanted decimal, raised by one if the rest demands it, and parsed back
 * to a double.
 */
#include "basDeclares.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace analysis {
namespace {

// The decimal digits of a magnitude and how many of them stand before the point.
struct DecimalText {
  std::string digits;
  long pointAt = 0;
};

// 2.675 prints as "2.675e+00" and gives digits "2675" with pointAt 1; 0.05 gives "5" with pointAt
// -1.
DecimalText shortestText(double magnitude) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  const std::string text(buffer, end);
  const auto e = text.find('e');
  DecimalText decimal;
  for (char c : text.substr(0, e))
    if (c != '.') decimal.digits += c;
  decimal.pointAt = std::stol(text.substr(e + 1)) + 1;
  return decimal;
}

// Carries through trailing nines: "199" becomes "200", and "999" grows to "1000".
void addOne(std::string& whole) {
  for (auto digit = whole.rbegin(); digit != whole.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  whole.insert(whole.begin(), '1');
}

}  // namespace

double RoundDecimals(const com::Variant& value, int decimals) {
  if (value.isNull() || value.isEmpty()) return 0;
  const double x = value.toDouble();
  if (!std::isfinite(x) || x == 0) return x == 0 ? 0 : x;
  DecimalText text = shortestText(std::fabs(x));
  const long pointAt = text.pointAt + decimals;
  std::string whole = "0";
  std::string fraction = text.digits;
  if (pointAt > 0) {
    // 1200 has only the digits "12"; for two decimals it is filled up to "120000".
    if (static_cast<long>(text.digits.size()) < pointAt) text.digits.append(pointAt - text.digits.size(), '0');
    whole = text.digits.substr(0, pointAt);
    fraction = text.digits.substr(pointAt);
  } else {
    // 0.0004 at two decimals has pointAt -1, so the fraction is "04" and whole stays "0".
    fraction = std::string(-pointAt, '0') + text.digits;
  }
  const char first = fraction.empty() ? '0' : fraction[0];
  // Needed for negative values only: -2.675 stays at 267 hundredths, but -2.6751 goes on to 268.
  const bool restNonZero = fraction.size() > 1 && fraction.find_first_not_of('0', 1) != std::string::npos;
  // Int(y + 0.5): a half goes up, towards plus infinity, for either sign.
  const bool awayFromZero = x > 0 ? first >= '5' : (first > '5' || (first == '5' && restNonZero));
  if (awayFromZero) addOne(whole);
  // Parsing "268e-2" gives the double nearest to 2.68 without a division; decimals must not be
  // negative, as the minus sign is already in the text.
  const double magnitude = std::strtod((whole + "e-" + std::to_string(decimals)).c_str(), nullptr);
  return magnitude == 0 ? 0 : (x > 0 ? magnitude : -magnitude);
}

}  // namespace analysis

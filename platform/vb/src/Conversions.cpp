/*
 * Converts between numbers and text and rounds numbers to whole or decimal places. Reading text
 * runs in two steps: numberLength measures how much of it is a number, then parseNumber rewrites
 * that part and hands it to std::from_chars, which does not depend on the locale. Val accepts a
 * leading number, while CDbl, and CBool through it, want the whole text to be one. Writing goes
 * through the decimal digits from Digits.h.
 */
#include "vb/Conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "vb/Digits.h"
#include "vb/Errors.h"

namespace vb {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmedBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <class T>
T wholeNumber(double value) {
  double r = std::nearbyint(value);  // ties to even in the default rounding mode
  // The test is negated so that NaN, which fails both comparisons, raises too. The upper bound is
  // one past the maximum: for 16 bits, 32767.5 rounds to 32768 and is refused.
  if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
        r < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
    raise(kOverflow);
  return static_cast<T>(r);
}

// Length of the number at the start of text: sign, digits, point, exponent with digits.
std::size_t numberLength(std::string_view text) {
  std::size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && isDigit(text[i]); ++i) ++digits;
  if (digits == 0) return 0;
  std::size_t mantissa = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t first = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // An exponent mark without digits is left out of the number, so "1e+" has length 1.
    if (i == first) return mantissa;
  }
  return i;
}

// The number text in C form: 'D' exponents as 'e', no '+' sign, "-.5" as "-0.5".
double parseNumber(std::string_view text) {
  std::string c;
  for (char ch : text) {
    // std::from_chars refuses a leading plus. A plus inside the exponent stays, because c is no
    // longer empty there.
    if (ch == '+' && c.empty()) continue;
    if (ch == 'd' || ch == 'D') ch = 'e';
    if (ch == '.' && (c.empty() || c == "-")) c += '0';
    c += ch;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Out of range covers both ends: "1e400" raises, while the negative exponent of "1e-400" shows
    // a value too small to hold, which becomes 0.
    if (c.find("e-") == std::string::npos) raise(kOverflow);
    return 0;
  }
  return value;
}

}  // namespace

std::int16_t CInt(double value) { return wholeNumber<std::int16_t>(value); }
std::int32_t CLng(double value) { return wholeNumber<std::int32_t>(value); }

double Round(double value, int decimals) {
  if (decimals < 0) raise(kInvalidCall);
  // A whole number has nothing to round, and its digits may be more than the fifteen kept.
  if (std::isfinite(value) && std::trunc(value) == value) return value;
  return toDouble(roundedDigits(value, decimals, Ties::ToEven));
}

double Int(double value) { return std::floor(value); }
double Fix(double value) { return std::trunc(value); }

double Val(std::string_view text) {
  std::string packed;
  // Blanks go even from between digits: "1 2.5x" becomes "12.5x", of which four characters are
  // read as 12.5.
  for (char c : text)
    if (!isBlank(c)) packed += c;
  std::size_t length = numberLength(packed);
  return length ? parseNumber(std::string_view(packed).substr(0, length)) : 0;
}

bool IsNumeric(std::string_view text) {
  text = trimmedBlanks(text);
  return !text.empty() && numberLength(text) == text.size();
}

double CDbl(std::string_view text) {
  if (!IsNumeric(text)) raise(kTypeMismatch);
  return parseNumber(trimmedBlanks(text));
}

bool CBool(std::string_view text) {
  std::string lower;
  for (char c : trimmedBlanks(text)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return CDbl(text) != 0;
}

std::string CStr(double value) {
  Digits d = significantDigits(value);
  // Zero has no digits, and returning here also drops the sign of -0.0.
  if (d.digits.empty()) return "0";
  std::string text = d.negative ? "-" : "";
  int power = d.exponent - 1;
  // power is the exponent with one digit before the point. 0.0001 has -4 and stays plain; 0.00001
  // has -5 and becomes "1E-05".
  if (power < -4 || power >= 15) {
    text += d.digits.substr(0, 1);
    if (d.digits.size() > 1) text += "." + d.digits.substr(1);
    std::string exponent = std::to_string(std::abs(power));
    return text + (power < 0 ? "E-" : "E+") + (exponent.size() < 2 ? "0" : "") + exponent;
  }
  // 0.0001 is digit "1" with exponent -3, so three zeros go between the point and the digit.
  if (d.exponent <= 0) return text + "0." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  std::size_t whole = static_cast<std::size_t>(d.exponent);
  // The trailing zeros dropped from the digits come back here: 100 is "1" with exponent 3.
  if (d.digits.size() <= whole) return text + d.digits + std::string(whole - d.digits.size(), '0');
  return text + d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

std::string CStr(bool value) { return value ? "True" : "False"; }

}  // namespace vb

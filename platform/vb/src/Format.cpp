/*
 * Formats numbers and dates by pattern. For numbers, readPattern splits the pattern into leading
 * text, digit places and trailing text, and formatDigits fills it from digits rounded with ties
 * away from zero. For dates, timeTokens cuts the pattern into runs of one letter, and FormatDate
 * replaces each run with a date part. An empty pattern or "General Number" falls back to CStr.
 */
#include "vb/Format.h"

#include <cctype>
#include <vector>

#include "com/Date.h"
#include "vb/Conversions.h"
#include "vb/Digits.h"
#include "vb/Errors.h"

namespace vb {
namespace {

bool isNumberPattern(char c) { return c == '#' || c == '0' || c == '.' || c == ','; }
bool isPlaceholder(char c) { return c == '#' || c == '0'; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The pattern of digits between its leading and trailing text.
struct DigitPattern {
  std::string_view prefix, suffix;
  bool point = false, grouped = false;
  // decimals is the most places shown, decimalZeros the fewest: "0.0##" has 3 and 1, so 2.5 shows
  // as "2.5".
  std::size_t wholeZeros = 0, decimals = 0, decimalZeros = 0;
};

DigitPattern readPattern(std::string_view pattern) {
  DigitPattern p;
  std::size_t begin = 0;
  while (begin < pattern.size() && !isNumberPattern(pattern[begin])) ++begin;
  std::size_t end = begin;
  while (end < pattern.size() && isNumberPattern(pattern[end])) ++end;
  p.prefix = pattern.substr(0, begin);
  // The first run of pattern characters is the number; whatever follows is copied as text, even
  // later digits signs.
  p.suffix = pattern.substr(end);
  std::string_view number = pattern.substr(begin, end - begin);
  std::size_t point = number.find('.');
  p.point = point != std::string_view::npos;
  std::string_view whole = number.substr(0, point);
  p.grouped = whole.find(',') != std::string_view::npos;
  for (char c : whole) p.wholeZeros += c == '0';
  if (p.point) {
    std::string_view decimals = number.substr(point + 1);
    for (std::size_t i = 0; i < decimals.size(); ++i) {
      if (!isPlaceholder(decimals[i])) continue;
      ++p.decimals;
      // The last '0' decides, so "0.#0" asks for two decimals at least.
      if (decimals[i] == '0') p.decimalZeros = p.decimals;
    }
  }
  return p;
}

std::string grouped(const std::string& whole) {
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes where a multiple of three digits remains: "1234567" gets one before the 2 and
    // one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return out;
}

std::string formatDigits(double value, const DigitPattern& p) {
  Digits d = roundedDigits(value, static_cast<int>(p.decimals), Ties::AwayFromZero);
  std::string whole, decimals;
  // A value below 1 leaves whole empty, so 0.5 under "#.0" gives ".5"; a '0' before the point
  // brings the zero back.
  if (d.exponent > 0) {
    auto count = static_cast<std::size_t>(d.exponent);
    whole = d.digits.substr(0, count);
    // Trailing zeros are not stored: 1200 is "12" with exponent 4 and is filled up to four places.
    whole.resize(count, '0');
    decimals = d.digits.size() > count ? d.digits.substr(count) : "";
  } else {
    decimals = std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  }
  if (whole.size() < p.wholeZeros) whole.insert(0, p.wholeZeros - whole.size(), '0');
  if (decimals.size() < p.decimalZeros) decimals.resize(p.decimalZeros, '0');
  // The sign comes before the leading text, so -5 under "$0" gives "-$5".
  std::string text = d.negative ? "-" : "";
  text += p.prefix;
  text += p.grouped ? grouped(whole) : whole;
  // The point stays even with no decimals left: 3 under "0.##" gives "3.".
  if (p.point) text += "." + decimals;
  return text += p.suffix;
}

std::string padded(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

struct Token {
  char letter;  // lower case; 0 for copied text
  std::string_view text;
};

std::vector<Token> timeTokens(std::string_view pattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size();) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    if (std::string_view("ymdhns").find(letter) == std::string_view::npos) {
      // Other characters are copied one at a time, with letter 0 so that isMinute passes over
      // them.
      tokens.push_back({0, pattern.substr(i, 1)});
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[end])) == letter) ++end;
    tokens.push_back({letter, pattern.substr(i, end - i)});
    i = end;
  }
  return tokens;
}

// Tells whether an 'm' run means minutes. The nearest letter run before it decides, if there is
// one, by being 'h'; otherwise the next one after must be 's'. So "hh:mm" and "mm:ss" hold
// minutes, while "dd.mm hh" holds a month.
bool isMinute(const std::vector<Token>& tokens, std::size_t at) {
  // The index is unsigned, so it is tested before it is lowered and the loop ends cleanly at 0.
  for (std::size_t i = at; i-- > 0;)
    if (tokens[i].letter) return tokens[i].letter == 'h';
  for (std::size_t i = at + 1; i < tokens.size(); ++i)
    if (tokens[i].letter) return tokens[i].letter == 's';
  return false;
}

}  // namespace

std::string Format(double value, std::string_view pattern) {
  if (pattern.empty() || iequals(pattern, "General Number")) return CStr(value);
  return formatDigits(value, readPattern(pattern));
}

std::string FormatDate(DATE date, std::string_view pattern) {
  if (!com::isDateInRange(date)) raise(kOverflow);
  com::DateParts parts = com::dateParts(date);
  std::vector<Token> tokens = timeTokens(pattern);
  std::string text;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    std::size_t width = t.text.size() >= 2 ? 2 : 1;
    switch (t.letter) {
      // Up to two letters give the last two digits of the year, more give four: 2005 is "05" or
      // "2005".
      case 'y': text += t.text.size() > 2 ? padded(parts.year, 4) : padded(parts.year % 100, 2); break;
      case 'm': text += padded(isMinute(tokens, i) ? parts.minute : parts.month, width); break;
      case 'd': text += padded(parts.day, width); break;
      case 'h': text += padded(parts.hour, width); break;
      case 'n': text += padded(parts.minute, width); break;
      case 's': text += padded(parts.second, width); break;
      default: text += t.text;
    }
  }
  return text;
}

}  // namespace vb

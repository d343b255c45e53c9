/*
 * Brings the names of spectral lines to one spelling, so that table rows and lookup keys compare
 * equal, and passes text of any other shape through unchanged.
 */
#include "xsectacore/LineName.h"

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Both "au4F7" and "au  4f7" become "Au 4f7". Letters after the first in the leading group keep
// their case, so "AU 4f7" stays as it is.
std::string NormalizeLineName(std::string_view text) {
  std::size_t letters = 0;
  while (letters < text.size() && isLetter(text[letters])) ++letters;
  if (letters == 0 || letters == text.size()) return std::string(text);
  std::size_t rest = letters;
  while (rest < text.size() && isBlank(text[rest])) ++rest;
  if (rest == text.size()) return std::string(text);
  char first = text[rest];
  if (!(first >= '0' && first <= '9') && lower(first) != 'a') return std::string(text);
  std::string name(text.substr(0, letters));
  name[0] = upper(name[0]);
  name += ' ';
  for (char c : text.substr(rest)) name += lower(c);
  return name;
}

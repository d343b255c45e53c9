/*
 * Turns numbers into short axis labels, rewriting a label in place only when its whole text parses
 * as a number.
 */
#include "CountLabels.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace viewer {

std::string shortestNumber(double value) {
  char text[32];
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return std::string(text, end);
}

void abbreviateCount(std::string& label) {
  std::string digits = label;
  std::erase(digits, ',');
  std::erase(digits, ' ');
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return;
  const double whole = std::nearbyint(value);
  // The rounded value picks the unit: "1,500" becomes "1.5K", and "999.7" rounds to 1000 and
  // becomes "1K".
  if (whole >= 1000000)
    label = shortestNumber(whole / 1000000) + "M";
  else if (whole >= 1000)
    label = shortestNumber(whole / 1000) + "K";
}

}  // namespace viewer

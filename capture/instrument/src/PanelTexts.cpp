/*
 * Converts between the control panel's numbers and the texts it shows or reads: durations, scan
 * times, point counts, count rates and stored flags.
 */
#include "vorninstrument/PanelTexts.h"

#include <cstdio>

#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace vorninstrument {

long ParseDurationSeconds(const std::string& text) {
  if (text.empty()) return 0;
  const auto parts = vb::Split(text, ":");
  long seconds = 0;
  if (parts.size() > 3) return 0;
  // Each further part shifts the sum by 60: "1:02:03" gives 1, 62, then 3723 seconds, while "90"
  // alone is 90.
  for (const auto& part : parts) seconds = seconds * 60 + vb::CLng(vb::CDbl(part));
  return seconds;
}

std::string ScanTimeText(long scans, double width, double step, long dwellMs, double detectorWidth) {
  const long total = vb::CLng(scans * 0.001 * dwellMs * (detectorWidth + width) / step);
  // A negative time (a step typed below zero) keeps one sign before its hours.
  const long seconds = total < 0 ? -total : total;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld:%02ld:%02ld", total < 0 ? "-" : "", seconds / 3600, seconds % 3600 / 60,
                seconds % 60);
  return text;
}

// Both ends count: a width of 20 at step 1 gives 21 points.
long PointCount(double width, double step) { return vb::CLng(width / step + 1); }

std::string CountRateText(long rate) {
  const std::string digits = std::to_string(rate);
  // Pads or cuts to six characters: 42 gets four leading spaces, 1234567 becomes "123456".
  return digits.size() >= 6 ? digits.substr(0, 6) : std::string(6 - digits.size(), ' ') + digits;
}

bool IsFlagSet(const std::string& stored) { return !stored.empty() && stored != "0"; }

}  // namespace vorninstrument

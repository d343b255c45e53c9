// Numbers typed into the manual control panel, one line each: the scans, the window width, the
// step, the dwell in ms, the capture time and the detector width, read as the panel reads them.
// Each gives a sound value or a run-time error of its own: the scan time is one H:MM:SS text
// (a sign only before its hours) that reads back as the time it estimates, the points are the
// window's steps, a time typed without a sign is no negative count of seconds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vorninstrument/PanelTexts.h"

namespace {

template <class Read>
void tolerate(Read&& read) {
  try {
    read();
  } catch (const com::ComError&) {}
}

long wholeNumber(const std::string& text) { return vb::CLng(vb::CDbl(text)); }

// "H:MM:SS" with an optional leading sign, minutes and seconds of two digits below 60.
bool wellFormed(const std::string& text) {
  const std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos || colon == at || text.size() != colon + 6 || text[colon + 3] != ':') return false;
  for (std::size_t i = at; i < text.size(); ++i)
    if (i != colon && i != colon + 3 && (text[i] < '0' || text[i] > '9')) return false;
  return text[colon + 1] < '6' && text[colon + 4] < '6';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> typed(6, "1");
  std::size_t start = 0;
  for (std::size_t line = 0; line < typed.size() && start <= input.size(); ++line) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    typed[line] = input.substr(start, end - start);
    start = end + 1;
  }
  tolerate([&] {
    const long scans = wholeNumber(typed[0]), dwell = wholeNumber(typed[3]);
    const double width = vb::CDbl(typed[1]), step = vb::CDbl(typed[2]), detector = vb::CDbl(typed[5]);
    const std::string text = vorninstrument::ScanTimeText(scans, width, step, dwell, detector);
    if (!wellFormed(text)) std::abort();
    const double estimate = scans * 0.001 * dwell * (detector + width) / step;
    if (estimate >= 0 && std::fabs(vorninstrument::ParseDurationSeconds(text) - estimate) > 0.5 + 1e-9 * estimate)
      std::abort();
  });
  tolerate([&] {
    const double width = vb::CDbl(typed[1]), step = vb::CDbl(typed[2]);
    const long points = vorninstrument::PointCount(width, step);
    if (!(std::fabs(points - (width / step + 1)) <= 0.5)) std::abort();
  });
  tolerate([&] {
    const long seconds = vorninstrument::ParseDurationSeconds(typed[4]);
    if (typed[4].find('-') == std::string::npos && seconds < 0) std::abort();
    if (std::count(typed[4].begin(), typed[4].end(), ':') > 2 && seconds != 0) std::abort();
  });
  return 0;
}

#pragma once
// The manual control panel's arithmetic and texts.
#include <string>

namespace vorninstrument {

// "SS", "MM:SS" or "HH:MM:SS" in seconds, each part a whole number; 0 for an empty text or
// more than three parts.
long ParseDurationSeconds(const std::string& text);

// The estimated time of `scans` passes over the window: (width + detector width) / step reads
// of `dwellMs` each, rounded to whole seconds, as H:MM:SS.
std::string ScanTimeText(long scans, double width, double step, long dwellMs, double detectorWidth);

// The points of a window: width / step + 1, rounded half to even.
long PointCount(double width, double step);

// The count rate right-aligned in 6 characters; a longer text keeps its first 6.
std::string CountRateText(long rate);

// A correction flag is set by any stored text other than empty or "0".
bool IsFlagSet(const std::string& stored);

}  // namespace vorninstrument

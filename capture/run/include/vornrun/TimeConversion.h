#pragma once
// The one parser of the operators' time texts ("SS", "MM:SS", "HH:MM:SS") and its way back.
#include <string>

#include "com/Unknown.h"

namespace vornrun {

// Seconds; a malformed text gives 0 with `error` set and its message. Colons at either end
// stand for zero fields.
double Time_Sec_Convert(const std::string& time, bool& error, std::string& message);

// The time value of that many seconds (past 24 hours into the following days).
DATE SecondsToTime(double seconds);

}  // namespace vornrun

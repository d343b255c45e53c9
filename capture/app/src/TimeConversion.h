#pragma once
// The one parser of the operators' time texts: "SS", "MM:SS" and "HH:MM:SS".
#include <string>

namespace vorncap {

// Seconds; a malformed text gives 0 with `error` set and its message.
double Time_Sec_Convert(const std::string& time, bool& error, std::string& message);

}  // namespace vorncap
